// The WebView2 window under Wine, on a virtual display, with the stand-in
// runtime beside the program (tests/windows/webview2_standin/): what the
// program serves and refuses, how its window is sized and placed, how it
// closes, and how it ends when the runtime or the webview fails.
//
// What Wine cannot show: a real browser rendering the page (no WebView2
// runtime runs under Wine), the page's own script calling the bridge (the
// stand-in posts the messages the injected script would post; that script is
// tested in Chromium, tests/page/invoke_bridge.test.js), input-method windows,
// keyboard focus inside the page, the background before the first paint,
// per-monitor DPI changes (Wine has one system DPI) and the right-click menu's
// items. docs/windows-window.md lists the steps for a Windows machine.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "formats/json/json.h"
#include "shell/page_assets.h"
#include "support/child_process.h"
#include "support/fake_station.h"
#include "support/raw_station.h"
#include "support/process.h"
#include "support/temp_home.h"
#include "support/webview_standin.h"
#include "wine/window/wine_webview_fixture.h"

namespace tarvox {
namespace {

using namespace std::chrono_literals;
using testing::StandInProgram;
using ::testing::StartsWith;

TEST_F(WineWebViewTest, ServesEveryEmbeddedAssetUnderThePolicyAndNothingElse) {
  const std::string page_dir = windows().file("page");
  std::map<std::string, std::string> assets;
  for (const auto& [path, bytes] : testing::tree_snapshot(page_dir)) {
    if (bytes != "<directory>") assets[path] = bytes;
  }
  ASSERT_TRUE(assets.count("index.html"));
  std::vector<std::string> steps;
  for (const auto& [path, bytes] : assets) steps.push_back("request {{page}}" + path);
  steps.insert(steps.end(),
               {"request {{page}}", "request {{page}}no-such-file.js",
                "request {{page}}../index.html", "request https://example.com/x.js", "close"});
  StandInProgram program(windows());
  program.script(steps);
  EXPECT_EQ(run(program), 0);

  std::vector<json::Value> responses = program.events("response");
  ASSERT_EQ(responses.size(), assets.size() + 5) << program.log_text();
  // The first is the page itself, loaded by the window's navigation.
  const json::Value first = responses.front();
  responses.erase(responses.begin());
  EXPECT_EQ(first["body"], hex(assets["index.html"]));
  for (const json::Value& response : responses) {
    SCOPED_TRACE(response.value("uri", ""));
    EXPECT_EQ(response["served"], true) << "a request left the program";
    EXPECT_EQ(header(response, "Content-Security-Policy"), shell::kContentSecurityPolicy);
  }
  auto served = responses.begin();
  for (const auto& [path, bytes] : assets) {
    SCOPED_TRACE(path);
    EXPECT_EQ((*served)["status"], 200);
    EXPECT_EQ(header(*served, "Content-Type"), shell::media_type_of(path));
    EXPECT_EQ((*served)["body"], hex(bytes));
    ++served;
  }
  EXPECT_EQ((*served++)["body"], hex(assets["index.html"])) << "the origin alone is the page";
  for (; served != responses.end(); ++served) {
    SCOPED_TRACE((*served).value("uri", ""));
    EXPECT_EQ((*served)["status"], 404);
  }
}

TEST_F(WineWebViewTest, RefusesEverythingButThePageAndMessagesFromElsewhere) {
  testing::FakeStation station;
  testing::serve_catalog(station.routes(), "/v1/models", R"({"data":[{"id":"m"}]})");
  const std::string foreign_discovery =
      R"({"id":7,"cmd":"discover_models","args":{"input":{"client":"claude",)"
      R"("apiKey":"sk-foreign-0042","baseUrl":")" +
      station.base_url() + R"("}}})";
  std::vector<std::string> steps = {
      "navigate https://example.com/",
      "frame-navigate https://example.com/",
      "navigate file:///C:/windows/win.ini",
      "new-window https://example.com/",
      "new-window {{page}}index.html",
      "message https://example.com/ " + foreign_discovery,
      "message https://app.tarvox.localhost.example.com/ " + foreign_discovery,
      "message null " + foreign_discovery,
  };
  // The bridge still answers the page, after the foreign messages were dropped.
  testing::add_invoke(steps, 8, "restore_points", "{}");
  steps.push_back("close");
  StandInProgram program(windows());
  program.script(steps);
  EXPECT_EQ(run(program), 0);

  const std::vector<json::Value> navigations = program.events("NavigationStarting");
  ASSERT_EQ(navigations.size(), 3u) << program.log_text();
  EXPECT_EQ(navigations[0]["cancelled"], false) << "the page itself";
  EXPECT_EQ(navigations[1]["cancelled"], true);
  EXPECT_EQ(navigations[2]["cancelled"], true);
  const std::vector<json::Value> frames = program.events("FrameNavigationStarting");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]["cancelled"], true);
  for (const json::Value& window : program.events("new-window")) {
    EXPECT_EQ(window["popup_opened"], false) << window;
    EXPECT_EQ(window["new_window_given"], false) << window;
  }
  const std::vector<json::Value> replies = program.events("reply");
  ASSERT_EQ(replies.size(), 1u) << program.log_text();
  const json::Value reply = json::parse(replies[0]["text"].get<std::string>()).value();
  EXPECT_EQ(reply["id"], 8);
  EXPECT_EQ(reply["ok"], true);
  EXPECT_EQ(station.requests(), 0) << "a foreign message ran a discovery";
}

TEST_F(WineWebViewTest, SetsUpTheWebViewBeforeThePageLoads) {
  StandInProgram program(windows());
  program.script({"close"});
  testing::TempHome local;
  EXPECT_EQ(run(program, {{"LOCALAPPDATA", testing::wine_path(local.path())}}), 0);
  const std::vector<json::Value> log = program.log();

  // Each setting as the host left it (WebView2's default, true, when never set).
  std::map<std::string, bool> settings;
  for (const json::Value& line : log) {
    if (line["event"] == "setting")
      settings[line["name"].get<std::string>()] = line["value"].get<bool>();
  }
  const auto setting = [&](const std::string& name) {
    return settings.count(name) ? settings[name] : true;
  };
  for (const char* on : {"IsScriptEnabled", "IsWebMessageEnabled"}) EXPECT_TRUE(setting(on)) << on;
  for (const char* off : {"AreHostObjectsAllowed", "AreDevToolsEnabled", "IsStatusBarEnabled",
                          "AreBrowserAcceleratorKeysEnabled", "IsPasswordAutosaveEnabled",
                          "IsGeneralAutofillEnabled", "IsSwipeNavigationEnabled",
                          "IsReputationCheckingRequired"}) {
    EXPECT_FALSE(setting(off)) << off;
  }

  // The bridge script and every handler are in place before the first
  // navigation, which goes to the page's fixed .localhost origin.
  std::size_t navigate = log.size();
  std::size_t script = log.size();
  std::map<std::string, std::size_t> subscribed;
  for (std::size_t at = 0; at < log.size(); ++at) {
    if (log[at]["event"] == "navigate" && navigate == log.size()) navigate = at;
    if (log[at]["event"] == "script-added" && script == log.size()) script = at;
    if (log[at]["event"] == "subscribed")
      subscribed.emplace(log[at]["name"].get<std::string>(), at);
  }
  ASSERT_LT(navigate, log.size());
  EXPECT_LT(script, navigate);
  for (const char* event : {"NavigationStarting", "FrameNavigationStarting", "NewWindowRequested",
                            "WebResourceRequested", "WebMessageReceived", "PermissionRequested",
                            "DownloadStarting", "ProcessFailed"}) {
    ASSERT_TRUE(subscribed.count(event)) << event;
    EXPECT_LT(subscribed[event], navigate) << event;
  }
  EXPECT_EQ(log[navigate]["uri"], "https://app.tarvox.localhost/index.html");
  EXPECT_EQ(program.events("external-drop").at(0)["value"], false);
  for (const json::Value& line : log) {
    EXPECT_NE(line["event"], "wrong-thread") << line;
  }

  const json::Value created = program.events("create-environment").at(0);
  EXPECT_EQ(created["browser_folder"], nullptr) << "the installed runtime";
  EXPECT_EQ(created["single_threaded_apartment"], true);
  // The data folder is the program's own, under LOCALAPPDATA; never beside the program.
  EXPECT_THAT(created["user_data_folder"].get<std::string>(),
              StartsWith(testing::wine_path(local.path()) + "\\com.tarvox.connect\\"));
  const json::Value closed = program.events("controller-closed").at(0);
  EXPECT_EQ(closed["parent_alive"], true) << "the controller closes before the window goes";
}

struct DpiCase {
  int dpi;
  double scale;
};

TEST_F(WineWebViewTest, TheWindowIsSizedInLogicalPixelsAndCentred) {
  for (const DpiCase& test : {DpiCase{96, 1.0}, DpiCase{144, 1.5}}) {
    SCOPED_TRACE(test.dpi);
    // Wine's one system DPI, read by each program as it starts.
    ASSERT_NO_FATAL_FAILURE(reg({"add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t",
                                 "REG_DWORD", "/d", std::to_string(test.dpi), "/f"}));
    StandInProgram program(windows());
    program.script({"measure", "close"});
    EXPECT_EQ(run(program), 0);
    reg({"delete", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/f"});

    const std::vector<json::Value> measures = program.events("measure");
    ASSERT_EQ(measures.size(), 1u) << program.log_text();
    const json::Value& shown = measures[0];
    EXPECT_EQ(shown["title"], "Tarvox Connect");
    EXPECT_EQ(shown["visible"], true);
    EXPECT_EQ(shown["dpi"], test.dpi);
    const auto scaled = [&](int logical) { return static_cast<int>(logical * test.scale); };
    const json::Value& client = shown["client"];
    EXPECT_EQ(client[2].get<int>() - client[0].get<int>(), scaled(740));
    EXPECT_EQ(client[3].get<int>() - client[1].get<int>(), scaled(800));
    // Centred on the work area (a pixel either way for an odd difference).
    const json::Value& window = shown["window"];
    const json::Value& area = shown["work_area"];
    for (const int axis : {0, 1}) {
      const int window_twice = window[axis].get<int>() + window[axis + 2].get<int>();
      const int area_twice = area[axis].get<int>() + area[axis + 2].get<int>();
      EXPECT_NEAR(window_twice, area_twice, 1) << "axis " << axis;
    }
    // The smallest window whose inner size is 380 x 620 logical pixels.
    const int frame_width = (window[2].get<int>() - window[0].get<int>()) - scaled(740);
    const int frame_height = (window[3].get<int>() - window[1].get<int>()) - scaled(800);
    EXPECT_EQ(shown["min_track"][0].get<int>() - frame_width, scaled(380));
    EXPECT_EQ(shown["min_track"][1].get<int>() - frame_height, scaled(620));
    // The webview fills the inner area.
    const std::vector<json::Value> bounds = program.events("bounds");
    ASSERT_FALSE(bounds.empty());
    EXPECT_EQ(bounds.back()["right"], client[2]);
    EXPECT_EQ(bounds.back()["bottom"], client[3]);
  }
}

TEST_F(WineWebViewTest, ClosingWhileADiscoveryRunsEndsWithStatusZero) {
  // The catalog comes two seconds after the request: after the window closed.
  const std::string catalog = R"({"data":[{"id":"m"}]})";
  testing::RawStation station([&catalog](testing::RawStation::Connection& connection) {
    std::this_thread::sleep_for(2s);
    connection.send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                    std::to_string(catalog.size()) + "\r\nConnection: close\r\n\r\n" + catalog);
  });
  const std::string discovery = R"({"id":1,"cmd":"discover_models","args":{"input":{)"
                                R"("client":"claude","apiKey":"sk-closing-0042","baseUrl":")" +
                                station.base_url() + R"("}}})";
  StandInProgram program(windows());
  program.script({"message {{page}}index.html " + discovery, "sleep 1000", "close"});
  EXPECT_EQ(run(program), 0);
  EXPECT_EQ(station.heads().size(), 1u) << "the discovery never reached the station";
}

struct FailureCase {
  const char* name;
  std::vector<std::string> script;
  bool real_loader;
  testing::WindowsVariables variables;
  // The system's description of this HRESULT follows "无法启动 Tarvox Connect：".
  const char* hresult;
  const char* text;  // otherwise the exact text
  // The box of a failure of the window itself is owned by the window, hidden
  // before the box shows; one before the window exists has no owner.
  bool window_made = true;
};

TEST_F(WineWebViewTest, EveryFailureToStartIsTheMessageBoxThenStatusOne) {
  const std::vector<FailureCase> cases = {
      {"no runtime: the SDK's loader under Wine", {}, true, {}, nullptr, kNoRuntime, false},
      {"the loader's query fails",
       {"fail-version 0x80070002 sync"},
       false,
       {},
       nullptr,
       kNoRuntime,
       false},
      {"relative LOCALAPPDATA",
       {},
       false,
       {{"LOCALAPPDATA", "relative\\local"}},
       nullptr,
       "LOCALAPPDATA 必须是绝对路径。",
       false},
      {"environment refused at once",
       {"fail-environment 0x80070005 sync"},
       false,
       {},
       "0x80070005",
       nullptr},
      {"environment refused in its handler",
       {"fail-environment 0x80070005 async"},
       false,
       {},
       "0x80070005",
       nullptr},
      {"controller refused at once",
       {"fail-controller 0x80070005 sync"},
       false,
       {},
       "0x80070005",
       nullptr},
      {"controller refused in its handler",
       {"fail-controller 0x8007000E async"},
       false,
       {},
       "0x8007000E",
       nullptr},
  };
  for (const FailureCase& test : cases) {
    SCOPED_TRACE(test.name);
    StandInProgram program(windows(), test.real_loader ? windows().file("WebView2Loader.dll") : "");
    program.script(test.script);
    testing::TempHome local;
    testing::WindowsVariables variables = {{"LOCALAPPDATA", testing::wine_path(local.path())}};
    variables.insert(variables.end(), test.variables.begin(), test.variables.end());
    const FatalEnd fatal = fatal_box(program, variables);
    const std::string expected =
        test.hresult != nullptr ? kCannotStart + system_message(test.hresult) : test.text;
    EXPECT_EQ(fatal.shown.value("text", ""), expected);
    EXPECT_EQ(fatal.status, 1);
    if (test.window_made) {
      EXPECT_EQ(fatal.shown.value("owner", ""), "TarvoxConnectMain");
      EXPECT_EQ(fatal.shown.value("owner_visible", true), false)
          << "the window still showed with the box";
    } else {
      EXPECT_EQ(fatal.shown.value("owner", json::Value("absent")), nullptr);
    }
    EXPECT_EQ(display->top_levels().size(), 0u) << "a window stayed";
    // Nothing written: no file of the program, none in its data folder.
    EXPECT_FALSE(std::filesystem::exists(app_dir()));
    for (const auto& [path, bytes] : testing::tree_snapshot(local.path())) {
      EXPECT_EQ(bytes, "<directory>") << path;
    }
  }
}

TEST_F(WineWebViewTest, ABrowserProcessThatEndsEndsTheProgram) {
  StandInProgram program(windows());
  program.script({"process-failed 0"});
  const FatalEnd fatal = fatal_box(program, {});
  EXPECT_EQ(fatal.shown.value("text", ""),
            std::string(kCannotStart) + "WebView2 的浏览器进程意外结束。");
  EXPECT_EQ(fatal.status, 1);
  EXPECT_EQ(fatal.shown.value("owner", ""), "TarvoxConnectMain");
  EXPECT_EQ(fatal.shown.value("owner_visible", true), false);
}

}  // namespace
}  // namespace tarvox
