#pragma once
// The fixture of the WebView2 window's tests under Wine with the stand-in
// runtime: a display large enough for the window at 144 DPI, the program run
// to its end or to its fatal box, and the texts those ends show.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "formats/json/json.h"
#include "support/child_process.h"
#include "support/process.h"
#include "support/webview_standin.h"
#include "wine/window/wine_display_test.h"

namespace tarvox {

using namespace std::chrono_literals;
using testing::StandInProgram;

constexpr const char* kCannotStart = "无法启动 Tarvox Connect：";
constexpr const char* kNoRuntime =
    "此电脑缺少 Microsoft Edge WebView2 Runtime，暂时无法打开窗口。\n\n"
    "请按压缩包内《使用说明》的链接安装 WebView2，然后重新打开 Tarvox Connect。"
    "连接器本身无需安装。";

inline std::string hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// The value of a response's header, or "" when it has none.
inline std::string header(const json::Value& response, const std::string& name) {
  for (const json::Value& pair : response.value("headers", json::Value::array())) {
    if (pair[0] == name) return pair[1].get<std::string>();
  }
  return "";
}

// Room for the window at 144 DPI: 1110 x 1200 pixels inside its frame.
class WineWebViewTest : public testing::WineDisplayTest {
 protected:
  WineWebViewTest() : WineDisplayTest(1920, 1440) {}

  testing::Command command(const StandInProgram& program,
                           const testing::WindowsVariables& more = {}) const {
    testing::WindowsVariables variables = program.variables();
    variables.insert(variables.end(), more.begin(), more.end());
    return wine(program.program(), {}, variables);
  }

  // Runs the program until it ends by itself; its exit status, or -1 after a
  // minute and a half (then it is killed).
  int run(const StandInProgram& program, const testing::WindowsVariables& more = {}) const {
    const testing::Command started = command(program, more);
    testing::ChildProcess child(
        started.argv.front(), {started.argv.begin() + 1, started.argv.end()}, started.environment);
    return wait_for_end(child, program);
  }

  // The exit status of a program started already, or -1 after a minute and a
  // half (then it is killed).
  int wait_for_end(testing::ChildProcess& child, const StandInProgram& program) const {
    const std::optional<int> status = child.wait_for(90s);
    if (!status) {
      ADD_FAILURE() << "the program did not end; its log:\n" << program.log_text();
      child.kill(SIGKILL);
      return -1;
    }
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  }

  // Runs Wine's reg.exe in the test's session, not through cmd.exe, which
  // would split a key name with a space.
  void reg(const std::vector<std::string>& arguments) const {
    const testing::Command session = wine("reg.exe", {});
    std::vector<std::string> argv = {session.argv.front(), "reg.exe"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const testing::ProcessOutput done = testing::run_process(argv, session.environment, "");
    ASSERT_EQ(done.exit_code, 0) << done.err;
  }

  std::string system_message(const std::string& hresult) const {
    const testing::Command command = wine(windows().program("tests/system_message.exe"), {hresult});
    const testing::ProcessOutput read = testing::run_process(command.argv, command.environment, "");
    EXPECT_EQ(read.exit_code, 0) << read.err;
    std::string text = json::parse(read.out).value_or("").get<std::string>();
    // The shell's description is the system's, without its line end.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }

  // The fatal box of a program that ends in it: its text, then OK, then the status.
  FatalEnd fatal_box(const StandInProgram& program, const testing::WindowsVariables& more) const {
    const testing::Command started = command(program, more);
    testing::ChildProcess child(
        started.argv.front(), {started.argv.begin() + 1, started.argv.end()}, started.environment);
    const FatalEnd end = fatal_end(child);
    if (end.status == -1) ADD_FAILURE() << "the stand-in's log:\n" << program.log_text();
    return end;
  }
};

}  // namespace tarvox
