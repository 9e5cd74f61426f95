// Entry point of the Linux program: the window without arguments, otherwise
// the bridge, a subcommand or an option.

#include <iostream>
#include <string_view>

#include "app/app_state.h"
#include "app/commands.h"
#include "platform/platform.h"
#include "shell/fatal_error.h"
#include "shell/gtk/error_dialog.h"
#include "shell/gtk/window.h"
#include "shell/program_commands.h"
#include "storage/locations.h"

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
// even the dialog of a later start-up error, so it is checked first.
int run_window(tarvox::shell::gtk::WindowOptions options) {
  namespace gtk = tarvox::shell::gtk;
  if (!gtk::open_display()) tarvox::shell::fatal_error(gtk::kNoDisplay);
  tarvox::platform::SystemPlatform os;
  auto locations = tarvox::resolve_locations(os);
  if (!locations) tarvox::shell::fatal_error(locations.error(), gtk::show_error_dialog);
  tarvox::app::AppState state(std::move(*locations), os);
  tarvox::app::CommandTable table;
  tarvox::app::register_commands(table);
  gtk::run_window(state, table, options);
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
