// Entry point: parses the command line and starts the requested transport.

#include <cstdio>
#include <iostream>
#include <string_view>

#include "app/app_state.h"
#include "app/commands.h"
#include "platform/platform.h"
#include "shell/cli/cli.h"
#include "shell/fatal_error.h"
#include "shell/gtk/error_dialog.h"
#include "shell/gtk/window.h"
#include "shell/stdio_bridge.h"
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
    "  --help       显示本说明。\n"
    "子命令（在终端中使用，各有 --help 和示例）：\n"
    "  status       各客户端的安装情况、版本与备份状态。\n"
    "  models       获取中转站上可用的模型。\n"
    "  import       把中转站与模型写入客户端配置（--dry-run 只显示改动）。\n"
    "  restore      恢复客户端在导入前的配置。\n"
    "  points       列出所有客户端的恢复点。\n";

int run_stdio() {
  tarvox::platform::SystemPlatform os;
  auto locations = tarvox::resolve_locations(os);
  if (!locations) tarvox::shell::fatal_error(locations.error());
  tarvox::app::AppState state(std::move(*locations), os);
  tarvox::app::CommandTable table;
  tarvox::app::register_commands(table);
  return tarvox::shell::run_stdio_bridge(state, table, std::cin, std::cout);
}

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

int usage_error() {
  std::cerr << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  if (argc == 1) return run_window({});
  if (tarvox::shell::cli::is_subcommand(argv[1])) return tarvox::shell::cli::run_cli(argc, argv);
  if (argc != 2) return usage_error();
  const std::string_view option = argv[1];
  if (option == "--stdio") return run_stdio();
  if (option == "--automation") return run_window({.automation = true});
  if (option == "--version") {
    std::cout << "Tarvox Connect " TARVOX_VERSION "\n";
    return 0;
  }
  if (option == "--help") {
    std::cout << kUsage;
    return 0;
  }
  return usage_error();
}
