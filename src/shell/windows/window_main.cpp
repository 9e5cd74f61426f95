// Entry point of tarvox-connect.exe, the window program (no console). The
// WebView2 window is not built yet: after the start-up checks it says so and
// points to the console program, rather than pretending a window opened.

#include <windows.h>

#include <string_view>

#include "platform/platform.h"
#include "shell/fatal_error.h"
#include "shell/windows/message_box.h"
#include "shell/windows/webview_loader.h"
#include "storage/locations.h"

namespace {

constexpr std::string_view kNoWebViewRuntime =
    "此电脑缺少 Microsoft Edge WebView2 Runtime，暂时无法打开窗口。\n\n"
    "请按压缩包内《使用说明》的链接安装 WebView2，然后重新打开 Tarvox Connect。连接器本身无需安装。";

constexpr std::string_view kNoWindowYet =
    "无法启动 Tarvox Connect：此版本尚未提供窗口，请在命令提示符中运行 tarvox-connect.com"
    "（例如 tarvox-connect.com status，输入 tarvox-connect.com --help 查看全部用法）。";

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  namespace shell = tarvox::shell;
  const auto loader = shell::windows::load_webview_runtime();
  if (!loader) shell::fatal_error(kNoWebViewRuntime, shell::windows::show_error_message_box);
  tarvox::platform::SystemPlatform os;
  const auto locations = tarvox::resolve_locations(os);
  if (!locations) shell::fatal_error(locations.error(), shell::windows::show_error_message_box);
  shell::fatal_error(kNoWindowYet, shell::windows::show_error_message_box);
}
