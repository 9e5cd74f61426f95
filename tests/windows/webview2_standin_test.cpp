// The stand-in WebView2 runtime that the window's tests put beside the
// program, driven by a small host written against the SDK's C++ interfaces as
// the window is: what it hands out answers honestly for what it implements,
// it plays a page script through the host's handlers, writes down what the
// host did, and fails creation where a script says so. The window's own tests
// trust these behaviours.

#include <gtest/gtest.h>
#include <windows.h>
// windows.h first: the headers below build on it.
#include <WebView2.h>
#include <shlwapi.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "formats/json/json.h"
#include "shell/windows/com_handler.h"
#include "shell/windows/com_ptr.h"
#include "windows/windows_test_support.h"

namespace tarvox {
namespace {

using shell::windows::ComPtr;
using shell::windows::make_handler;
using testing::ScopedVariable;
using testing::TempFolder;

// The loader's functions, from the stand-in DLL of this build.
struct Loader {
  Loader() : module(::LoadLibraryW(platform_path(TARVOX_STANDIN_DLL).c_str())) {
    if (module == nullptr) throw std::runtime_error("the stand-in did not load");
    version = function<decltype(version)>("GetAvailableCoreWebView2BrowserVersionString");
    create = function<decltype(create)>("CreateCoreWebView2EnvironmentWithOptions");
  }
  template <class Function>
  Function function(const char* name) const {
    // Through void(*)(), the type that converts to any other function type.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
  }
  // "/work/x" as Wine shows it: "Z:\work\x".
  static std::wstring platform_path(const char* linux_path) {
    std::wstring path = L"Z:";
    for (const char* at = linux_path; *at != '\0'; ++at) path += *at == '/' ? L'\\' : wchar_t(*at);
    return path;
  }
  HMODULE module;
  HRESULT(STDAPICALLTYPE* version)(PCWSTR, LPWSTR*) = nullptr;
  HRESULT(STDAPICALLTYPE* create)
  (PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*) = nullptr;
};

Loader& loader() {
  static Loader loaded;
  return loaded;
}

// Runs this thread's messages until `done` or a minute has passed.
bool pump_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    ::Sleep(5);
  }
  return true;
}

class StandInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // Message-only: this test runs with no display, where no top-level window
    // can be made (and the stand-in ends a controller whose parent is no
    // window with E_ABORT).
    window = ::CreateWindowExW(0, L"STATIC", L"host", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                               nullptr);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    ::DestroyWindow(window);
    ::CoUninitialize();
  }

  // Plays `script` (lines) with the log in this test's folder.
  void use_script(const std::string& script) {
    testing::write_file(folder.path() / L"script.txt", script);
    script_variable.emplace(L"TARVOX_WEBVIEW2_STANDIN_SCRIPT",
                            (folder.path() / L"script.txt").wstring());
    log_variable.emplace(L"TARVOX_WEBVIEW2_STANDIN_LOG", (folder.path() / L"log.jsonl").wstring());
  }

  std::vector<json::Value> log() const {
    std::vector<json::Value> events;
    const std::string text = testing::read_file(folder.path() / L"log.jsonl").value_or("");
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      events.push_back(json::parse(text.substr(start, end - start)).value());
    }
    return events;
  }
  std::vector<json::Value> events(const std::string& name) const {
    std::vector<json::Value> found;
    for (const json::Value& event : log()) {
      if (event["event"] == name) found.push_back(event);
    }
    return found;
  }

  // The environment's creation as the window starts it: the HRESULT the call
  // returned, and the one the completion handler received (S_OK until then).
  struct Created {
    HRESULT returned;
    HRESULT completed = E_PENDING;
    ComPtr<ICoreWebView2Environment> environment;
  };
  Created create_environment() {
    Created created{};
    created.returned = loader().create(
        nullptr, (folder.path() / L"data").c_str(), nullptr,
        make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
            IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
            [&created](HRESULT result, ICoreWebView2Environment* environment) {
              created.completed = result;
              created.environment = ComPtr<ICoreWebView2Environment>::keep(environment);
              return S_OK;
            })
            .get());
    if (SUCCEEDED(created.returned)) pump_until([&] { return created.completed != E_PENDING; });
    return created;
  }

  // The environment's controller for this test's window, and its webview.
  struct Made {
    HRESULT completed = E_PENDING;
    ComPtr<ICoreWebView2Controller> controller;
    ComPtr<ICoreWebView2> webview;
  };
  Made create_controller(ICoreWebView2Environment* environment) {
    Made made;
    environment->CreateCoreWebView2Controller(
        window, make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                    IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                    [&made](HRESULT result, ICoreWebView2Controller* controller) {
                      made.completed = result;
                      made.controller = ComPtr<ICoreWebView2Controller>::keep(controller);
                      return S_OK;
                    })
                    .get());
    if (pump_until([&] { return made.completed != E_PENDING; }) && made.controller) {
      made.controller->get_CoreWebView2(made.webview.put());
    }
    EXPECT_EQ(made.completed, S_OK);
    return made;
  }

  TempFolder folder;
  std::optional<ScopedVariable> script_variable;
  std::optional<ScopedVariable> log_variable;
  HWND window = nullptr;
};

TEST_F(StandInTest, QueryInterfaceAdmitsExactlyTheVersionsItImplements) {
  use_script("");
  const Created created = create_environment();
  ASSERT_EQ(created.completed, S_OK);
  EXPECT_TRUE(created.environment.as<ICoreWebView2Environment10>(IID_ICoreWebView2Environment10));
  EXPECT_FALSE(created.environment.as<ICoreWebView2Environment11>(IID_ICoreWebView2Environment11));

  const Made made = create_controller(created.environment.get());
  ASSERT_TRUE(made.webview);
  for (const IID* admitted : {&IID_ICoreWebView2_4, &IID_ICoreWebView2_22}) {
    EXPECT_TRUE(made.webview.as<IUnknown>(*admitted));
  }
  EXPECT_FALSE(made.webview.as<IUnknown>(IID_ICoreWebView2_23));
  // What the stand-in does not implement fails visibly.
  EXPECT_EQ(made.webview->GoBack(), E_NOTIMPL);
  EXPECT_EQ(made.controller->Close(), S_OK);
  // After Close, every method fails.
  EXPECT_EQ(made.controller->put_IsVisible(TRUE), HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
  EXPECT_EQ(made.webview->PostWebMessageAsString(L"{}"), HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
}

struct FailureCase {
  const char* directive;
  HRESULT returned;   // by CreateCoreWebView2EnvironmentWithOptions
  HRESULT completed;  // in its handler
};

TEST_F(StandInTest, AScriptMakesTheEnvironmentFailWhereItSays) {
  const std::vector<FailureCase> cases = {
      {"fail-environment 0x80070005 sync", E_ACCESSDENIED, E_PENDING},
      {"fail-environment 0x80070005 async", S_OK, E_ACCESSDENIED},
  };
  for (const FailureCase& test : cases) {
    SCOPED_TRACE(test.directive);
    use_script(std::string(test.directive) + "\n");
    const Created created = create_environment();
    EXPECT_EQ(created.returned, test.returned);
    EXPECT_EQ(created.completed, test.completed);
    EXPECT_FALSE(created.environment);
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path() / L"data"));
}

TEST_F(StandInTest, APageScriptRunsThroughTheHostsHandlersAndIsWrittenDown) {
  use_script(
      "request {{page}}app.js\n"
      "request https://elsewhere.example/x.js\n"
      "message {{page}}index.html {\"id\":1,\"cmd\":\"app_status\",\"args\":{}}\n"
      "await 1\n"
      "navigate https://elsewhere.example/\n"
      "new-window https://elsewhere.example/\n");
  const Created created = create_environment();
  ASSERT_EQ(created.completed, S_OK);
  const ComPtr<ICoreWebView2Environment>& environment = created.environment;
  const Made made = create_controller(environment.get());
  ASSERT_TRUE(made.webview);
  const ComPtr<ICoreWebView2>& webview = made.webview;

  EventRegistrationToken token;
  webview->AddWebResourceRequestedFilter(L"https://app.test.localhost/*",
                                         COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  webview->add_WebResourceRequested(
      make_handler<ICoreWebView2WebResourceRequestedEventHandler>(
          IID_ICoreWebView2WebResourceRequestedEventHandler,
          [&](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
            const auto body =
                ComPtr<IStream>::adopt(::SHCreateMemStream(reinterpret_cast<const BYTE*>("hi"), 2));
            ComPtr<ICoreWebView2WebResourceResponse> response;
            environment->CreateWebResourceResponse(
                body.get(), 200, L"OK", L"Content-Type: text/plain\r\nX-A: b", response.put());
            // Answered later, through a deferral.
            ComPtr<ICoreWebView2Deferral> deferral;
            args->GetDeferral(deferral.put());
            args->put_Response(response.get());
            deferral->Complete();
            return S_OK;
          })
          .get(),
      &token);
  webview->add_WebMessageReceived(
      make_handler<ICoreWebView2WebMessageReceivedEventHandler>(
          IID_ICoreWebView2WebMessageReceivedEventHandler,
          [](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs*) {
            return sender->PostWebMessageAsString(L"{\"id\":1,\"ok\":true,\"result\":{}}");
          })
          .get(),
      &token);
  webview->add_NavigationStarting(
      make_handler<ICoreWebView2NavigationStartingEventHandler>(
          IID_ICoreWebView2NavigationStartingEventHandler,
          [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            LPWSTR uri = nullptr;
            args->get_Uri(&uri);
            args->put_Cancel(std::wstring(uri).find(L"elsewhere") != std::wstring::npos);
            ::CoTaskMemFree(uri);
            return S_OK;
          })
          .get(),
      &token);
  ASSERT_EQ(webview->Navigate(L"https://app.test.localhost/index.html"), S_OK);
  ASSERT_TRUE(pump_until([&] { return !events("script-done").empty(); }));

  const std::vector<json::Value> responses = events("response");
  ASSERT_EQ(responses.size(), 3u);
  EXPECT_EQ(responses[0]["uri"], "https://app.test.localhost/index.html");
  EXPECT_EQ(responses[1]["uri"], "https://app.test.localhost/app.js");
  EXPECT_EQ(responses[1]["status"], 200);
  EXPECT_EQ(responses[1]["body"], "6869");
  EXPECT_EQ(responses[1]["headers"],
            json::parse(R"([["Content-Type","text/plain"],["X-A","b"]])").value());
  // Outside every filter: the request goes to the network, unanswered here.
  EXPECT_EQ(responses[2]["served"], false);
  ASSERT_EQ(events("reply").size(), 1u);
  EXPECT_EQ(events("reply")[0]["as"], "string");
  const std::vector<json::Value> navigations = events("NavigationStarting");
  ASSERT_EQ(navigations.size(), 2u);
  EXPECT_EQ(navigations[0]["cancelled"], false);
  EXPECT_EQ(navigations[1]["cancelled"], true);
  // No handler took the new window: WebView2 would have opened it.
  EXPECT_EQ(events("new-window").at(0)["popup_opened"], true);
}

}  // namespace
}  // namespace tarvox
