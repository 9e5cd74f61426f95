#pragma once
// Tests of the Windows window program under Wine on a virtual display of their
// own: every Wine command of the test draws there.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/json/json.h"
#include "support/child_process.h"
#include "support/process.h"
#include "support/wine_test.h"
#include "window/virtual_display.h"

namespace tarvox::testing {

class WineDisplayTest : public WineTest {
 protected:
  explicit WineDisplayTest(int width = VirtualDisplay::kWidth, int height = VirtualDisplay::kHeight)
      : width_(width), height_(height) {}

  void SetUp() override {
    if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    display = std::make_unique<VirtualDisplay>(width_, height_);
    WineTest::SetUp();
  }

  std::vector<std::string> wine_environment() const override {
    return {"DISPLAY=" + display->name()};
  }

  // How a program that ends through the fatal routine ended: what its box
  // (title "Tarvox Connect") showed, as the Windows side reads it, and the
  // exit status after OK was pressed (-1 when there was no box or no exit).
  struct FatalEnd {
    json::Value shown = json::Value::object();
    int status = -1;
  };
  FatalEnd fatal_end(ChildProcess& program) const {
    using namespace std::chrono_literals;
    FatalEnd end;
    const auto box = display->wait_for(
        [](const TopLevel& window) { return window.title == "Tarvox Connect"; }, 120s);
    if (!box) {
      ADD_FAILURE() << "no message box appeared";
      program.kill(SIGKILL);
      return end;
    }
    EXPECT_EQ(display->top_levels().size(), 1u) << "a window besides the message box";
    const Command reader = wine(windows().program("tests/message_box_reader.exe"), {});
    const ProcessOutput read = run_process(reader.argv, reader.environment, "");
    EXPECT_EQ(read.exit_code, 0) << read.err;
    end.shown = json::parse(read.out).value_or(json::Value::object());
    EXPECT_EQ(end.shown["buttons"].size(), 1u);
    EXPECT_EQ(end.shown["icon"], true);
    EXPECT_FALSE(program.wait_for(0ms)) << "ended before OK was pressed";
    // OK, from the keyboard as a user would press it: xdotool, through XTEST.
    const ProcessOutput pressed = run_process(
        {"/usr/bin/xdotool", "windowfocus", "--sync", std::to_string(box->id), "key", "Return"},
        {"DISPLAY=" + display->name()}, "");
    EXPECT_EQ(pressed.exit_code, 0) << pressed.err;
    const std::optional<int> status = program.wait_for(60s);
    if (!status) program.kill(SIGKILL);
    end.status = status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    return end;
  }

  std::unique_ptr<VirtualDisplay> display;

 private:
  int width_;
  int height_;
};

}  // namespace tarvox::testing
