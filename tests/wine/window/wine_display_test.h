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
    std::optional<json::Value> shown = read_box(program, 120s);
    const std::optional<TopLevel> box = shown ? box_on_display() : std::nullopt;
    if (!box) {
      ADD_FAILURE() << "no message box appeared";
      program.kill(SIGKILL);
      return end;
    }
    // The window of a failure that came after it showed is hidden before the
    // box shows: the box is all there is.
    EXPECT_EQ(display->top_levels().size(), 1u) << "a window besides the message box";
    end.shown = *shown;
    EXPECT_EQ(end.shown["buttons"].size(), 1u);
    EXPECT_EQ(end.shown["icon"], true);
    EXPECT_FALSE(program.wait_for(0ms)) << "ended before OK was pressed";
    // OK, from the keyboard as a user would press it: xdotool, through XTEST.
    press(*box, {"Return"});
    const std::optional<int> status = program.wait_for(60s);
    if (!status) program.kill(SIGKILL);
    end.status = status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    return end;
  }

  // What the box titled "Tarvox Connect" shows, read on the Windows side by
  // its class (the program's own window has the same title), once it exists;
  // none when it did not come within `limit` or the program ended first.
  std::optional<json::Value> read_box(ChildProcess& program, std::chrono::seconds limit) const {
    using namespace std::chrono_literals;
    const Command reader = wine(windows().program("tests/message_box_reader.exe"), {});
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline && !program.wait_for(0ms)) {
      const ProcessOutput read = run_process(reader.argv, reader.environment, "");
      if (read.exit_code == 0) return json::parse(read.out).value_or(json::Value::object());
    }
    return std::nullopt;
  }

  // The box's X window: of the windows with its title, the smallest (the
  // program's window, when it shows too, is larger).
  std::optional<TopLevel> box_on_display() const {
    using namespace std::chrono_literals;
    const auto titled = [](const TopLevel& window) { return window.title == "Tarvox Connect"; };
    if (!display->wait_for(titled, 60s)) return std::nullopt;
    std::optional<TopLevel> smallest;
    for (const TopLevel& window : display->top_levels()) {
      if (titled(window) && (!smallest || window.width * window.height <
                                              smallest->width * smallest->height)) {
        smallest = window;
      }
    }
    return smallest;
  }

  // Keys pressed in `window` as a user would press them: xdotool, through XTEST.
  void press(const TopLevel& window, const std::vector<std::string>& keys) const {
    std::vector<std::string> argv = {"/usr/bin/xdotool", "windowfocus", "--sync",
                                     std::to_string(window.id), "key"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    const ProcessOutput pressed = run_process(argv, {"DISPLAY=" + display->name()}, "");
    EXPECT_EQ(pressed.exit_code, 0) << pressed.err;
  }

  std::unique_ptr<VirtualDisplay> display;

 private:
  int width_;
  int height_;
};

}  // namespace tarvox::testing
