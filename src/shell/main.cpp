// Entry point of the Linux program: the window without arguments, otherwise
// the bridge, a subcommand or an option.

#include <cstdlib>
#include <iostream>
#include <string_view>

#include "shell/bridge_protocol.h"
#include "shell/fatal_error.h"
#include "shell/program_commands.h"
#include "shell/startup.h"
#include "shell/window_loader.h"
#include "shell/worker_pool.h"

namespace {

constexpr std::string_view kUsage =
    "用法：tarvox-connect [--stdio | --automation | --version | --help]\n"
    "      tarvox-connect <子命令> [选项]\n"
    "  不带参数     打开 Tarvox Connect 窗口。\n"
    "  --stdio      以无窗口方式运行命令桥：标准输入每行一个 JSON 请求\n"
    "               {\"id\": ..., \"cmd\": \"<命令>\", \"args\": {...}}，标准输出每行一个应答。\n"
    "  --automation 打开窗口并允许 WebDriver 客户端（WebKitWebDriver）操作页面。\n"
    "  --version    显示版本。\n"
    "  --help       显示本说明。\n";

// The display is the window's runtime: without one nothing can be shown, not
// even the dialog of a later start-up error, so it is checked first, once the
// window module that talks to it is loaded.
int run_window(tarvox::shell::WindowOptions options) {
  namespace shell = tarvox::shell;
  auto window = shell::load_window_module();
  if (!window) shell::fatal_error(window.error());
  const shell::WindowModule& module = **window;
  if (!module.open_display()) shell::fatal_error(shell::kNoDisplay);
  shell::Core core(module.show_error_dialog);
  shell::WorkerPool workers(shell::kBridgeWorkerThreads);
  module.run_window(
      [&](std::string_view request, shell::Answer answer) {
        shell::handle_request(core.state(), core.table(), workers, request, answer);
      },
      options);
  // A catalog request or a client probe may still be waiting, for up to its
  // time limit. Neither writes anything, and the window is gone: end now
  // rather than linger without a window.
  if (!workers.idle()) std::quick_exit(0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  if (argc == 1) return run_window({});
  if (auto status = tarvox::shell::run_program_command(argc, argv, kUsage)) return *status;
  if (std::string_view(argv[1]) == "--automation") return run_window({.automation = true});
  return tarvox::shell::usage_error(kUsage);
}
