// Entry point: parses the command line and starts the requested transport.

#include <cstdio>
#include <iostream>
#include <string_view>

#include "app/app_state.h"
#include "app/commands.h"
#include "platform/platform.h"
#include "shell/fatal_error.h"
#include "shell/stdio_bridge.h"
#include "storage/locations.h"

namespace {

constexpr std::string_view kUsage =
    "用法：tarvox-connect [--stdio | --version | --help]\n"
    "  --stdio    以无窗口方式运行命令桥：标准输入每行一个 JSON 请求\n"
    "             {\"id\": ..., \"cmd\": \"<命令>\", \"args\": {...}}，标准输出每行一个应答。\n"
    "  --version  显示版本。\n"
    "  --help     显示本说明。\n";

constexpr std::string_view kNoWindowYet = "此版本尚未提供窗口；请使用 --stdio 运行命令桥。";

int run_stdio() {
  tarvox::platform::PosixPlatform os;
  auto locations = tarvox::resolve_locations(os);
  if (!locations) tarvox::shell::fatal_error(locations.error());
  tarvox::app::AppState state(std::move(*locations), os);
  tarvox::app::CommandTable table;
  tarvox::app::register_commands(table);
  tarvox::shell::run_stdio_bridge(state, table, std::cin, std::cout);
  return 0;
}

int usage_error() {
  std::cerr << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  if (argc == 1) tarvox::shell::fatal_error(kNoWindowYet);
  if (argc != 2) return usage_error();
  const std::string_view option = argv[1];
  if (option == "--stdio") return run_stdio();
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
