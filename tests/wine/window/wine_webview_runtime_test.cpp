// The WebView2 window under Wine against what the real runtime does beyond the
// happy path, as the stand-in plays it (tests/windows/webview2_standin/README.md
// names the documentation of each behaviour): the window closed while the
// webview is still being created, creation errors that pass and those that do
// not, a renderer that hangs or crashes, the end of the session, requests the
// program must answer itself, messages posted by other processes, the zoom
// keys, and runtimes older than the interfaces the window prefers. (Wine keeps
// no AppUserModelID: GetCurrentProcessExplicitAppUserModelID fails there, so
// the program's own is checked only on a real machine.)
//
// No case waits for the tens of seconds a hang takes: the stand-in's "clock"
// step moves the window's clock (TARVOX_TEST_CLOCK_OFFSET_MS, read by the
// window in its own process) instead.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/json/json.h"
#include "support/child_process.h"
#include "support/process.h"
#include "support/temp_home.h"
#include "support/webview_standin.h"
#include "wine/window/wine_webview_fixture.h"

namespace tarvox {
namespace {

constexpr const char* kHangQuestion =
    "页面长时间没有响应。\n\n选择“是”重新加载页面（尚未保存的输入会丢失）；选择“否”继续等待。";
constexpr const char* kMainWindowClass = "TarvoxConnectMain";

class WineWebViewRuntimeTest : public WineWebViewTest {
 protected:
  // Nothing of the program's own was written, and nothing but folders in its
  // data folder.
  void expect_nothing_written(const testing::TempHome& local) const {
    EXPECT_FALSE(std::filesystem::exists(app_dir()));
    for (const auto& [path, bytes] : testing::tree_snapshot(local.path())) {
      EXPECT_EQ(bytes, "<directory>") << path;
    }
  }

  // The box of the window's own fatal end: the main window hidden first, the
  // box owned by it.
  void expect_owned_by_hidden_window(const FatalEnd& end) const {
    EXPECT_EQ(end.shown.value("owner", ""), kMainWindowClass);
    EXPECT_EQ(end.shown.value("owner_visible", true), false);
  }

  // Presses `keys` in the box titled "Tarvox Connect" once it shows; what it showed.
  json::Value answer_box(testing::ChildProcess& child, const StandInProgram& program,
                         const std::vector<std::string>& keys) const {
    const std::optional<json::Value> shown = read_box(child, 120s);
    const std::optional<testing::TopLevel> box = shown ? box_on_display() : std::nullopt;
    if (!box) {
      ADD_FAILURE() << "no box appeared; the stand-in's log:\n" << program.log_text();
      return json::Value::object();
    }
    press(*box, keys);
    return *shown;
  }
};

struct CloseCase {
  const char* stage;
  const char* not_reached;  // the stand-in event the host must not get to
};

TEST_F(WineWebViewRuntimeTest, ClosingBeforeThePageLoadsEndsQuietlyWithStatusZero) {
  for (const CloseCase& test : {CloseCase{"environment", "create-controller"},
                                CloseCase{"controller", "script-added"},
                                CloseCase{"script", "navigate"}}) {
    SCOPED_TRACE(test.stage);
    StandInProgram program(windows());
    program.script({std::string("close-during ") + test.stage});
    testing::TempHome local;
    EXPECT_EQ(run(program, {{"LOCALAPPDATA", testing::wine_path(local.path())}}), 0)
        << program.log_text();
    EXPECT_TRUE(program.events(test.not_reached).empty()) << program.log_text();
    EXPECT_EQ(program.events("closing").size(), 1u);
    EXPECT_TRUE(display->top_levels().empty()) << "a window or a box stayed";
    expect_nothing_written(local);
  }
  // The controller's creation ended as the runtime ends it for a parent
  // destroyed meanwhile, and the host took that for the close it was.
  StandInProgram program(windows());
  program.script({"close-during controller"});
  EXPECT_EQ(run(program), 0);
  const std::vector<json::Value> refused = program.events("controller-refused");
  ASSERT_EQ(refused.size(), 1u) << program.log_text();
  EXPECT_EQ(refused[0]["error"], static_cast<unsigned long>(0x80004004));  // E_ABORT
}

struct CreationCase {
  const char* name;
  const char* failure;   // a directive of the stand-in's script
  const char* counted;   // the stand-in event counted
  std::size_t attempts;  // how many of it
  const char* lasting;   // the HRESULT of the box when the failure lasts, else null
};

TEST_F(WineWebViewRuntimeTest, PassingCreationErrorsAreTriedAgainAndOnlyALastingOneIsFatal) {
  const std::vector<CreationCase> cases = {
      {"resource in use, twice", "fail-environment 0x800700AA async 2", "create-environment", 3,
       nullptr},
      {"not in the correct state, once", "fail-controller 0x8007139F sync 1", "create-controller",
       2, nullptr},
      {"not found early at logon, three times", "fail-controller 0x80070490 async 3",
       "create-controller", 4, nullptr},
      {"resource in use for good", "fail-environment 0x800700AA async", "create-environment", 4,
       "0x800700AA"},
      {"refused for good is not tried again", "fail-controller 0x80070005 async",
       "create-controller", 1, "0x80070005"},
  };
  for (const CreationCase& test : cases) {
    SCOPED_TRACE(test.name);
    StandInProgram program(windows());
    program.script({test.failure, "close"});
    testing::TempHome local;
    const testing::WindowsVariables variables = {
        {"LOCALAPPDATA", testing::wine_path(local.path())}};
    if (test.lasting == nullptr) {
      EXPECT_EQ(run(program, variables), 0);
      EXPECT_EQ(program.events("page-loaded").size(), 1u) << program.log_text();
    } else {
      const FatalEnd fatal = fatal_box(program, variables);
      EXPECT_EQ(fatal.shown.value("text", ""), kCannotStart + system_message(test.lasting));
      EXPECT_EQ(fatal.status, 1);
      expect_owned_by_hidden_window(fatal);
      EXPECT_TRUE(program.events("navigate").empty());
      expect_nothing_written(local);
    }
    EXPECT_EQ(program.events(test.counted).size(), test.attempts) << program.log_text();
  }
}

// A hang is reported every few seconds while it lasts (the stand-in reports it
// at once; "clock" steps stand for the time between).
const std::vector<std::string> kHangOf30s = {
    "process-failed 2", "clock 10000", "process-failed 2", "clock 10000",
    "process-failed 2", "clock 10000", "process-failed 2"};

struct RendererCase {
  const char* name;
  std::vector<std::string> steps;
  std::vector<std::string> keys;  // pressed in the question about the hang, when it comes
  std::size_t reloads;
  const char* fatal;  // the box's text after "无法启动 Tarvox Connect：", when the program gives up
};

TEST_F(WineWebViewRuntimeTest, ARendererIsReloadedAfterACrashAndTheUserDecidesAboutALongHang) {
  const std::vector<RendererCase> cases = {
      {"a hang of 20 seconds is waited out",
       {"process-failed 2", "clock 10000", "process-failed 2", "clock 10000", "process-failed 2"},
       {}, 0, nullptr},
      {"two short hangs with a pause between are two hangs",
       {"process-failed 2", "clock 20000", "process-failed 2", "clock 20000", "process-failed 2",
        "clock 10000", "process-failed 2"},
       {}, 0, nullptr},
      {"a hang of 30 seconds asks; no: keep waiting", kHangOf30s, {"Return"}, 0, nullptr},
      {"a hang of 30 seconds asks; yes: reload", kHangOf30s, {"shift+Tab", "space"}, 1, nullptr},
      {"a crash reloads", {"process-failed 1", "await-reload"}, {}, 1, nullptr},
      {"crashes a minute apart reload each time",
       {"process-failed 1", "clock 61000", "process-failed 1", "clock 61000", "process-failed 1",
        "clock 61000", "process-failed 1"},
       {}, 4, nullptr},
      {"a page that crashes at every load ends the program",
       {"process-failed 1", "clock 1000", "process-failed 1", "clock 1000", "process-failed 1",
        "clock 1000", "process-failed 1"},
       {}, 3, "WebView2 的页面进程反复意外结束。"},
  };
  for (const RendererCase& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<std::string> steps = test.steps;
    if (!test.keys.empty()) steps.push_back("await-answer");
    // The page still answers afterwards (a closing window would take the
    // fatal box with it).
    if (test.fatal == nullptr) {
      testing::add_invoke(steps, 1, "restore_points", "{}");
      steps.push_back("close");
    }
    StandInProgram program(windows());
    program.script(steps);
    if (test.fatal != nullptr) {
      const FatalEnd fatal = fatal_box(program, {});
      EXPECT_EQ(fatal.shown.value("text", ""), std::string(kCannotStart) + test.fatal);
      EXPECT_EQ(fatal.status, 1);
      expect_owned_by_hidden_window(fatal);
    } else {
      const testing::Command started = command(program);
      testing::ChildProcess child(started.argv.front(),
                                  {started.argv.begin() + 1, started.argv.end()},
                                  started.environment);
      if (!test.keys.empty()) {
        const json::Value asked = answer_box(child, program, test.keys);
        EXPECT_EQ(asked.value("text", ""), kHangQuestion);
        EXPECT_EQ(asked.value("buttons", json::Value::array()).size(), 2u);
        EXPECT_EQ(asked.value("owner", ""), kMainWindowClass);
        EXPECT_EQ(asked.value("owner_visible", false), true);
      }
      EXPECT_EQ(wait_for_end(child, program), 0);
      EXPECT_EQ(program.events("reply").size(), 1u) << program.log_text();
    }
    EXPECT_EQ(program.events("reload").size(), test.reloads) << program.log_text();
  }
}

struct SessionCase {
  const char* name;
  std::vector<std::string> steps;
  int status;
};

TEST_F(WineWebViewRuntimeTest, TheSessionsEndIsQuietAndNothingElseIs) {
  const std::vector<SessionCase> cases = {
      {"signing out", {"end-session query", "end-session end"}, 0},
      {"the browser process ends first while signing out",
       {"end-session query", "process-failed 0"}, 0},
      {"signing out cancelled, then the browser process ends",
       {"end-session query", "end-session cancel", "process-failed 0"}, 1},
  };
  for (const SessionCase& test : cases) {
    SCOPED_TRACE(test.name);
    StandInProgram program(windows());
    program.script(test.steps);
    if (test.status == 0) {
      EXPECT_EQ(run(program), 0) << program.log_text();
      EXPECT_TRUE(display->top_levels().empty());
    } else {
      const FatalEnd fatal = fatal_box(program, {});
      EXPECT_EQ(fatal.shown.value("text", ""),
                std::string(kCannotStart) + "WebView2 的浏览器进程意外结束。");
      EXPECT_EQ(fatal.status, test.status);
      expect_owned_by_hidden_window(fatal);
    }
    const std::vector<json::Value> asked = program.events("end-session");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0]["answer"], 1) << "the session may end";
  }
}

TEST_F(WineWebViewRuntimeTest, EveryRequestIsAnsweredByTheProgramEvenWhenItsResponseFails) {
  StandInProgram program(windows());
  // Building a 200 fails: the page itself and every asset get 500 instead of
  // going on to the network; a 404 is built as ever.
  program.script({"fail-response 200 0x8007000E", "request {{page}}index.html",
                  "request {{page}}no-such-file.js", "worker-request {{page}}index.html", "close"});
  EXPECT_EQ(run(program), 0);
  const std::vector<json::Value> responses = program.events("response");
  ASSERT_EQ(responses.size(), 4u) << program.log_text();
  const int statuses[] = {500, 500, 404, 500};
  for (std::size_t at = 0; at < responses.size(); ++at) {
    SCOPED_TRACE(responses[at].value("uri", ""));
    EXPECT_EQ(responses[at]["served"], true) << "a request went on to the network";
    EXPECT_EQ(responses[at]["status"], statuses[at]);
    EXPECT_FALSE(header(responses[at], "Content-Security-Policy").empty());
  }
}

TEST_F(WineWebViewRuntimeTest, AMessagePostedFromOutsideInTheAppRangeDoesNothing) {
  std::vector<std::string> steps;
  // The reply message with a pointer nobody allocated, the window's other
  // message, and the range's ends.
  for (const char* message : {"0x8001 0xDEADBEEF", "0x8002 0", "0x8000 0x1234", "0xBFFF 0x1234"}) {
    steps.push_back(std::string("post-message ") + message);
  }
  testing::add_invoke(steps, 4, "restore_points", "{}");
  steps.push_back("close");
  StandInProgram program(windows());
  program.script(steps);
  EXPECT_EQ(run(program), 0) << program.log_text();
  const std::vector<json::Value> replies = program.events("reply");
  ASSERT_EQ(replies.size(), 1u) << program.log_text();
  EXPECT_EQ(json::parse(replies[0]["text"].get<std::string>()).value()["id"], 4);
  EXPECT_TRUE(program.events("reload").empty());
}

struct KeyCase {
  const char* step;
  bool handled;
  double zoom;  // the factor after the key; 0 when the key sets none
};

TEST_F(WineWebViewRuntimeTest, CtrlPlusMinusAndZeroZoomAndNoOtherBrowserKeyComesBack) {
  const std::vector<KeyCase> keys = {
      {"key 0xBB ctrl", true, 1.1},        // Ctrl + (main keyboard)
      {"key 0x6B ctrl", true, 1.25},       // Ctrl + (keypad)
      {"key 0xBD ctrl", true, 1.1},        // Ctrl −
      {"key 0x6D ctrl", true, 1.0},        // Ctrl − (keypad)
      {"key 0xBD ctrl", true, 0.9},
      {"key 0x30 ctrl", true, 1.0},        // Ctrl 0
      {"key 0xBB", false, 0},              // + alone is the page's
      {"key 0x52 ctrl", false, 0},         // Ctrl R: reload stays off
      {"key 0x74", false, 0},              // F5
      {"key 0x50 ctrl", false, 0},         // Ctrl P
  };
  std::vector<std::string> steps;
  for (const KeyCase& key : keys) steps.push_back(key.step);
  steps.push_back("close");
  StandInProgram program(windows());
  program.script(steps);
  EXPECT_EQ(run(program), 0);
  const std::vector<json::Value> pressed = program.events("key");
  const std::vector<json::Value> zooms = program.events("zoom");
  ASSERT_EQ(pressed.size(), keys.size()) << program.log_text();
  std::size_t zoom = 0;
  for (std::size_t at = 0; at < keys.size(); ++at) {
    SCOPED_TRACE(keys[at].step);
    EXPECT_EQ(pressed[at]["handled"], keys[at].handled);
    if (keys[at].zoom == 0) continue;
    ASSERT_LT(zoom, zooms.size());
    EXPECT_DOUBLE_EQ(zooms[zoom++]["value"].get<double>(), keys[at].zoom);
  }
  EXPECT_EQ(zoom, zooms.size()) << "a key zoomed that should not";
  EXPECT_TRUE(program.events("reload").empty());
}

struct OlderRuntimeCase {
  const char* lacks;
  bool background_in_options;
  bool reputation_set;
  unsigned filter_kinds;
  bool worker_served;
};

TEST_F(WineWebViewRuntimeTest, TheNewerInterfacesAreUsedWhereTheRuntimeHasThem) {
  const unsigned all_kinds = 0xFFFFFFFFu;
  const std::vector<OlderRuntimeCase> cases = {
      {nullptr, true, true, all_kinds, true},
      {"ICoreWebView2Environment10", false, true, all_kinds, true},
      {"ICoreWebView2Settings8", true, false, all_kinds, true},
      // The old filter: documents of the page's own frames only.
      {"ICoreWebView2_22", true, true, 1, false},
  };
  for (const OlderRuntimeCase& test : cases) {
    SCOPED_TRACE(test.lacks == nullptr ? "the current runtime" : test.lacks);
    std::vector<std::string> steps = {"worker-request {{page}}index.html", "close"};
    if (test.lacks != nullptr) steps.insert(steps.begin(), std::string("lacks ") + test.lacks);
    StandInProgram program(windows());
    program.script(steps);
    EXPECT_EQ(run(program), 0);

    // The light look's background (Wine sets no dark app mode), from the
    // controller's first frame where the options allow, else set on it after.
    const json::Value light = {{"a", 255}, {"r", 0xf6}, {"g", 0xf7}, {"b", 0xfa}};
    const json::Value created = program.events("create-controller").at(0);
    const std::vector<json::Value> late = program.events("background");
    if (test.background_in_options) {
      EXPECT_EQ(created["background"], light);
      EXPECT_TRUE(late.empty());
    } else {
      EXPECT_EQ(created["with_options"], false);
      ASSERT_EQ(late.size(), 1u);
      EXPECT_EQ(late[0]["r"], 0xf6);
    }
    bool reputation_off = false;
    for (const json::Value& setting : program.events("setting")) {
      if (setting["name"] == "IsReputationCheckingRequired")
        reputation_off = setting["value"] == false;
    }
    EXPECT_EQ(reputation_off, test.reputation_set);
    const std::vector<json::Value> filters = program.events("filter");
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0]["source_kinds"], test.filter_kinds);
    const std::vector<json::Value> responses = program.events("response");
    ASSERT_EQ(responses.size(), 2u) << program.log_text();
    EXPECT_EQ(responses[1]["served"], test.worker_served);
  }
}

}  // namespace
}  // namespace tarvox
