#pragma once
// The WebView2 loader, WebView2Loader.dll, shipped beside the two programs and
// loaded at run time from that folder only: never from the current directory
// or the search path, where anyone could put a DLL of that name.

#include <windows.h>

#include <WebView2.h>

#include <optional>

namespace tarvox::shell::windows {

struct WebViewLoader {
  using VersionQuery = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, LPWSTR* version);
  using EnvironmentFactory = HRESULT(STDAPICALLTYPE*)(
      PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

  VersionQuery available_browser_version;
  EnvironmentFactory create_environment;
};

// The loader from this program's folder, once it has found an installed
// WebView2 Runtime (GetAvailableCoreWebView2BrowserVersionString with no
// browser folder: the installed Evergreen runtime). None when the DLL is
// missing, does not load, lacks either function, or finds no runtime.
std::optional<WebViewLoader> load_webview_runtime();

}  // namespace tarvox::shell::windows
