// The window program's start-up under Wine, on a virtual display. Without a
// WebView2 runtime it ends in the fatal message box: title "Tarvox Connect",
// the error icon, a single button and the exact text; the program waits on the
// box until OK is pressed, then exits with status 1, having shown no other
// window and written nothing. Wine's prefix has no WebView2 runtime, so the
// real WebView2Loader.dll beside the program finds none.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "formats/json/json.h"
#include "support/child_process.h"
#include "support/process.h"
#include "wine/window/wine_display_test.h"

namespace tarvox {
namespace {

using namespace std::chrono_literals;
using ::testing::Eq;

struct FatalCase {
  const char* name;
  testing::WindowsVariables variables;
  ::testing::Matcher<std::string> text;
};

using WineWindowTest = testing::WineDisplayTest;

TEST_F(WineWindowTest, EveryEndOfStartUpIsTheMessageBoxThenStatusOne) {
  const std::vector<FatalCase> cases = {
      {"no WebView2 runtime",
       {},
       Eq("此电脑缺少 Microsoft Edge WebView2 Runtime，暂时无法打开窗口。\n\n"
          "请按压缩包内《使用说明》的链接安装 WebView2，然后重新打开 Tarvox Connect。"
          "连接器本身无需安装。")},
  };
  for (const FatalCase& test : cases) {
    SCOPED_TRACE(test.name);
    const testing::Command command =
        wine(windows().program("tarvox-connect.exe"), {}, test.variables);
    testing::ChildProcess program(
        command.argv.front(), {command.argv.begin() + 1, command.argv.end()}, command.environment);
    const FatalEnd end = fatal_end(program);
    EXPECT_THAT(end.shown.value("text", std::string()), test.text);
    EXPECT_EQ(end.status, 1);
    EXPECT_FALSE(std::filesystem::exists(app_dir()));
  }
}

}  // namespace
}  // namespace tarvox
