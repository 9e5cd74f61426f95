// Entry point of tarvox-connect.exe, the window program (no console): the
// start-up checks, then the WebView2 window.

#include <windows.h>
// windows.h first: the header below builds on it.
#include <shobjidl.h>

#include <string_view>
#include <utility>

#include "shell/fatal_error.h"
#include "shell/startup.h"
#include "shell/windows/message_box.h"
#include "shell/windows/webview_loader.h"
#include "shell/windows/webview_window.h"

namespace {

constexpr std::string_view kNoWebViewRuntime =
    "此电脑缺少 Microsoft Edge WebView2 Runtime，暂时无法打开窗口。\n\n"
    "请按压缩包内《使用说明》的链接安装 WebView2，然后重新打开 Tarvox Connect。连接器本身无需安装。";

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  namespace shell = tarvox::shell;
  // The program's own identity, before any window: without it WebView2 stamps
  // a generated one on the window, and taskbar pins and grouping go astray.
  ::SetCurrentProcessExplicitAppUserModelID(L"com.tarvox.connect");
  const auto loader = shell::windows::load_webview_runtime();
  if (!loader) shell::fatal_error(kNoWebViewRuntime, shell::windows::show_error_message_box);
  shell::Core core(shell::windows::show_error_message_box);
  shell::windows::run_window(core.state(), core.table(), *loader);
  return 0;
}
