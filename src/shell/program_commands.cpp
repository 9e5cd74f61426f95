#include "shell/program_commands.h"

#include <iostream>
#include <string>

#include "shell/cli/cli.h"
#include "shell/cli/exit_codes.h"
#include "shell/startup.h"
#include "shell/stdio_bridge.h"

namespace tarvox::shell {
namespace {

// A start-up failure ends the bridge without a dialog: nobody is there to
// dismiss one.
int run_stdio() {
  Core core;
  return run_stdio_bridge(core.state(), core.table(), std::cin, std::cout);
}

}  // namespace

const std::string_view kSubcommandUsage =
    "子命令（在终端中使用，各有 --help 和示例）：\n"
    "  status       各客户端的安装情况、版本与备份状态。\n"
    "  models       获取中转站上可用的模型。\n"
    "  import       把中转站与模型写入客户端配置（--dry-run 只显示改动）。\n"
    "  restore      恢复客户端在导入前的配置。\n"
    "  points       列出所有客户端的恢复点。\n"
    "  test         发送一次简短的请求，测试客户端能否通过中转站工作。\n";

std::optional<int> run_program_command(int argc, const char* const* argv, std::string_view usage) {
  if (argc < 2) return std::nullopt;
  if (cli::is_subcommand(argv[1])) return cli::run_cli(argc, argv);
  if (argc != 2) return usage_error(usage);
  const std::string_view option = argv[1];
  if (option == "--stdio") return run_stdio();
  if (option == "--version") {
    std::cout << "Tarvox Connect " TARVOX_VERSION "\n";
    return 0;
  }
  if (option == "--help") {
    std::cout << usage << kSubcommandUsage;
    return 0;
  }
  return std::nullopt;
}

int usage_error(std::string_view usage) {
  std::cerr << usage << kSubcommandUsage;
  return cli::kExitUsage;
}

}  // namespace tarvox::shell
