// Entry point of tarvox-connect.com, the console program: the bridge and the
// terminal interface. The window is the other program's.

#include <iostream>
#include <string_view>

#include "shell/program_commands.h"
#include "shell/windows/console_streams.h"
#include "shell/windows/utf8_arguments.h"

namespace {

constexpr std::string_view kUsage =
    "用法：tarvox-connect.com [--stdio | --version | --help]\n"
    "      tarvox-connect.com <子命令> [选项]\n"
    "  --stdio      以无窗口方式运行命令桥：标准输入每行一个 JSON 请求\n"
    "               {\"id\": ..., \"cmd\": \"<命令>\", \"args\": {...}}，标准输出每行一个应答。\n"
    "  --version    显示版本。\n"
    "  --help       显示本说明。\n"
    "窗口由 tarvox-connect.exe 打开。\n";

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::ios::sync_with_stdio(false);
  tarvox::shell::windows::prepare_standard_streams();
  const tarvox::shell::windows::Utf8Arguments arguments(argc, argv);
  if (auto status =
          tarvox::shell::run_program_command(arguments.argc(), arguments.argv(), kUsage)) {
    return *status;
  }
  return tarvox::shell::usage_error(kUsage);
}
