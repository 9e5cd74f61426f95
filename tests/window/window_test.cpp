// The real program with its window, started as a separate process with a
// private home: start-up failures, the window itself on a virtual display, and
// the embedded page driven through WebKitWebDriver (the program's --automation
// mode), reaching the core over its command bridge.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "shell/window_module.h"
#include "support/fake_station.h"
#include "support/process.h"
#include "support/temp_home.h"
#include "window/virtual_display.h"
#include "window/webdriver_session.h"

namespace tarvox {
namespace {

using testing::ProcessOutput;
using testing::TopLevel;
using testing::VirtualDisplay;
using testing::WebDriverSession;

constexpr const char* kTitle = "Tarvox Connect";

class WindowTest : public ::testing::Test {
 protected:
  // No DISPLAY unless a test adds one; no accessibility bus to complain about.
  // The cache folder is named outright: Mesa (the webview's GL) looks up the
  // home folder in the password database, not in HOME.
  std::vector<std::string> environment(std::vector<std::string> extra = {}) const {
    std::vector<std::string> env = {"HOME=" + home.path(), "XDG_CACHE_HOME=" + home.at(".cache"),
                                    "PATH=/usr/bin:/bin", "NO_AT_BRIDGE=1"};
    // Sanitizer builds run the program instrumented too; toolkit libraries
    // keep some memory until exit; the scan of thread-local storage is off (see
    // window/lsan.supp). Ignored by other builds.
    env.push_back("LSAN_OPTIONS=use_tls=0:print_suppressions=0:suppressions=" TARVOX_LSAN_SUPPRESSIONS);
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
  }

  std::future<ProcessOutput> start(std::vector<std::string> env) const {
    return std::async(std::launch::async, [env = std::move(env)] {
      return testing::run_process({TARVOX_BINARY}, env, "");
    });
  }

  // What a program that should still be running left behind, if it ended.
  static std::string ended(std::future<ProcessOutput>& run) {
    if (run.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return "still running";
    const ProcessOutput result = run.get();
    return "ended with " + std::to_string(result.exit_code) + ": " + result.err;
  }

  static std::function<bool(const TopLevel&)> titled(bool dialog) {
    return [dialog](const TopLevel& w) { return w.title == kTitle && w.dialog == dialog; };
  }

  testing::TempHome home;
};

TEST_F(WindowTest, WithoutADisplayStartUpEndsBeforeAnythingElse) {
  const ProcessOutput result = start(environment({"CODEX_HOME=relative"})).get();
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err,
            "没有可用的图形显示，暂时无法打开窗口，请在桌面会话中重新打开 Tarvox Connect。\n");
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(testing::list_dir(home.path()).empty());
}

// The window module is looked for beside the program's real file only, and a
// program that cannot load it says so before anything else, display or not.
TEST_F(WindowTest, TheWindowModuleComesFromBesideTheProgramsOwnFile) {
  namespace fs = std::filesystem;
  const std::string folder = home.at("program");
  const std::string module = folder + "/tarvox-connect-window.so";
  const std::string unloadable = "无法加载窗口组件 " + module + "（";
  const std::string reinstall = "），暂时无法打开窗口，请重新安装 Tarvox Connect。\n";
  const std::string no_display = std::string(shell::kNoDisplay) + "\n";
  struct Case {
    const char* name;
    std::function<void()> place;  // puts a program (and maybe a module) into `folder`
    std::string error_start;
    std::string error_end;
  };
  const std::vector<Case> cases = {
      {"a copy of the program alone",
       [&] { fs::copy_file(TARVOX_BINARY, folder + "/tarvox-connect"); }, unloadable, reinstall},
      {"a module that is no library",
       [&] {
         fs::copy_file(TARVOX_BINARY, folder + "/tarvox-connect");
         testing::write_file(module, "not a library");
       },
       unloadable, reinstall},
      {"a link to the program, which has its module",
       [&] { fs::create_symlink(TARVOX_BINARY, folder + "/tarvox-connect"); },
       no_display, no_display},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    fs::create_directory(folder);
    c.place();
    const ProcessOutput result =
        testing::run_process({folder + "/tarvox-connect"}, environment({"CODEX_HOME=relative"}), "");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(result.err.starts_with(c.error_start)) << result.err;
    EXPECT_TRUE(result.err.ends_with(c.error_end)) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(WindowTest, ALocationErrorIsShownInADialogAndNoWindowOpens) {
  if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
  std::future<ProcessOutput> run;  // outlives the display: a failed check ends the program with it
  const VirtualDisplay display;
  run = start(environment({"DISPLAY=" + display.name(), "CODEX_HOME=relative"}));

  const auto dialog = display.wait_for(titled(true), std::chrono::seconds(60));
  ASSERT_TRUE(dialog) << "no error dialog; " << ended(run);
  for (const TopLevel& window : display.top_levels()) EXPECT_TRUE(window.dialog) << window.title;
  display.close(*dialog);

  const ProcessOutput result = run.get();
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "CODEX_HOME 必须是绝对路径。\n");
  for (const char* dir : {".tarvox-connect", ".codex", ".claude", ".config"}) {
    EXPECT_FALSE(std::filesystem::exists(home.at(dir))) << dir;
  }
}

TEST_F(WindowTest, WindowOpensCentredAtItsSizeAndClosingItEndsTheProgram) {
  if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
  std::future<ProcessOutput> run;  // outlives the display: a failed check ends the program with it
  const VirtualDisplay display;
  run = start(environment({"DISPLAY=" + display.name()}));

  const auto window = display.wait_for(titled(false), std::chrono::seconds(60));
  ASSERT_TRUE(window) << "no window; " << ended(run);
  EXPECT_EQ(window->width, 740);
  EXPECT_EQ(window->height, 800);
  EXPECT_EQ(window->x, (VirtualDisplay::kWidth - 740) / 2);
  EXPECT_EQ(window->y, (VirtualDisplay::kHeight - 800) / 2);
  EXPECT_EQ(window->min_width, 380);
  EXPECT_EQ(window->min_height, 620);
  display.close(*window);

  const ProcessOutput result = run.get();
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_FALSE(std::filesystem::exists(home.at(".tarvox-connect")));
}

class WindowPageTest : public WindowTest {
 protected:
  void SetUp() override {
    if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    if (!WebDriverSession::available()) GTEST_SKIP() << "WebKitWebDriver is not installed";
    display = std::make_unique<VirtualDisplay>();
    session = std::make_unique<WebDriverSession>(environment({"DISPLAY=" + display->name()}));
    // The page has loaded once its module scripts have built the page.
    const json::Value loaded = session->run_async(R"js(
      const check = () => document.readyState === 'complete' &&
          document.getElementById('app')?.childElementCount > 0
        ? done(true) : setTimeout(check, 20);
      check();)js");
    ASSERT_EQ(loaded, true);
  }

  // Calls the command through the page's bridge: {"ok": result} or {"error": message}.
  json::Value invoke(const std::string& command, const std::string& args_js = "undefined") {
    return session->run_async("window.tarvox.invoke('" + command + "', " + args_js +
                              ").then((r) => done({ ok: r }), (e) => done({ error: e }));");
  }

  std::unique_ptr<VirtualDisplay> display;
  std::unique_ptr<WebDriverSession> session;
};

TEST_F(WindowPageTest, PageComesFromTheProgramAndReachesTheCore) {
  EXPECT_EQ(session->current_url(), "tarvox://app/index.html");
  EXPECT_EQ(session->run_async("done(document.title);"), kTitle);

  const json::Value status = invoke("app_status");
  ASSERT_TRUE(status.contains("ok")) << status.dump();
  EXPECT_EQ(status["ok"]["sandbox"], false);
  ASSERT_EQ(status["ok"]["clients"].size(), 5u);
  EXPECT_EQ(status["ok"]["clients"][0]["client"], "codex-desktop");

  // A refusal reaches the page as the plain message string.
  EXPECT_EQ(invoke("no_such_command", "{}"), (json::Value{{"error", "未知命令。"}}));
  const json::Value refused = invoke("restore_points", "{ extra: 1 }");
  ASSERT_TRUE(refused.contains("error")) << refused.dump();
  EXPECT_TRUE(refused["error"].is_string());
}

TEST_F(WindowPageTest, PageRunsOnlyItsOwnScriptsAndCannotLeave) {
  // The content security policy refuses inline script, in the page and in
  // the brand icon's document, which has no meta element to carry it: the
  // policy comes with every response.
  EXPECT_EQ(session->run_async(R"js(
      window.inlineRan = [];
      const script = document.createElement('script');
      script.textContent = 'window.inlineRan.push("page");';
      document.head.append(script);
      const frame = document.createElement('iframe');
      frame.onload = () => {
        const icon = frame.contentDocument;
        const svgScript = icon.createElementNS('http://www.w3.org/2000/svg', 'script');
        svgScript.textContent = 'parent.inlineRan.push("icon");';
        icon.documentElement.append(svgScript);
        setTimeout(() => { frame.remove(); done(window.inlineRan); }, 100);
      };
      frame.src = '/tarvox.svg';
      document.body.append(frame);)js"),
            json::Value::array());

  // Leaving the page is refused, in the window and in a new one: nothing
  // outside is ever asked for, and the page stays, bridge and all.
  testing::FakeStation outside;
  outside.routes().Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<title>outside</title>", "text/html");
  });
  const std::string url = outside.base_url() + "/";
  EXPECT_EQ(session->run_async("window.open('" + url + "'); location.href = '" + url + "';" +
                               "setTimeout(() => done(typeof window.tarvox?.invoke), 500);"),
            "function");
  EXPECT_EQ(session->current_url(), "tarvox://app/index.html");
  EXPECT_EQ(outside.requests(), 0);
}

TEST_F(WindowPageTest, ChoosingTheClientWithArrowKeysKeepsTheFocusRing) {
  // WebKit does not count a radio choice made with the arrow keys as keyboard
  // focus; the card around the chosen radio must show the ring all the same.
  constexpr const char* kArrowRight = "\xee\x80\x94";  // U+E014
  constexpr const char* kArrowDown = "\xee\x80\x95";   // U+E015
  ASSERT_EQ(session->run_async("document.querySelector('.card-actions .btn-primary').click(); done(true);"), true);
  const std::string focus_ring = R"js(
      const card = document.activeElement.closest('label');
      done([document.activeElement.value, getComputedStyle(card).outlineStyle]);)js";

  session->send_keys("input[name=product]:checked", kArrowRight);
  EXPECT_EQ(session->run_async(focus_ring), json::Value::array({"claude", "solid"}));
  session->send_keys("input[name=edition]:checked", kArrowDown);
  EXPECT_EQ(session->run_async(focus_ring), json::Value::array({"claude", "solid"}));
}

}  // namespace
}  // namespace tarvox
