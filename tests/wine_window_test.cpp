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
#include "support/wine_test.h"
#include "window/virtual_display.h"

namespace tarvox {
namespace {

using namespace std::chrono_literals;
using ::testing::Eq;

// Gives the window the keyboard focus and presses `key` there, as a user at
// the keyboard would: xdotool, through XTEST.
void press_key(const testing::VirtualDisplay& display, const testing::TopLevel& window,
               const std::string& key) {
  const testing::ProcessOutput pressed = testing::run_process(
      {"/usr/bin/xdotool", "windowfocus", "--sync", std::to_string(window.id), "key", key},
      {"DISPLAY=" + display.name()}, "");
  ASSERT_EQ(pressed.exit_code, 0) << pressed.err;
}

struct FatalCase {
  const char* name;
  testing::WindowsVariables variables;
  ::testing::Matcher<std::string> text;
};

class WineWindowTest : public testing::WineTest {
 protected:
  void SetUp() override {
    if (!testing::VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    display = std::make_unique<testing::VirtualDisplay>();
    WineTest::SetUp();
  }

  std::vector<std::string> wine_environment() const override {
    return {"DISPLAY=" + display->name()};
  }

  // What the box titled "Tarvox Connect" shows, as the Windows side reads it.
  json::Value read_message_box() const {
    const testing::Command command = wine(windows().program("tests/message_box_reader.exe"), {});
    const testing::ProcessOutput read = testing::run_process(command.argv, command.environment, "");
    EXPECT_EQ(read.exit_code, 0) << read.err;
    return json::parse(read.out).value_or(json::Value::object());
  }

  std::unique_ptr<testing::VirtualDisplay> display;
};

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

    const auto box = display->wait_for(
        [](const testing::TopLevel& window) { return window.title == "Tarvox Connect"; }, 120s);
    ASSERT_TRUE(box) << "no message box appeared";
    EXPECT_EQ(display->top_levels().size(), 1u) << "a window besides the message box";
    const json::Value shown = read_message_box();
    EXPECT_THAT(shown.value("text", std::string()), test.text);
    EXPECT_EQ(shown["buttons"].size(), 1u);
    EXPECT_EQ(shown["icon"], true);
    EXPECT_FALSE(program.wait_for(0ms)) << "ended before OK was pressed";

    press_key(*display, *box, "Return");
    const int status = program.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_FALSE(std::filesystem::exists(app_dir()));
  }
}

}  // namespace
}  // namespace tarvox
