#pragma once
// What the webview lets the page and the user do: scripts and web messages
// (the bridge), nothing else a browser offers. No host objects, developer
// tools (outside debug builds), status bar, browser keys (reload, print,
// find; zoom comes back through browser_keys), swipe navigation, password
// saving, form autofill or reputation checks; the right-click
// menu only in text fields and with cut, copy, paste and select-all alone
// (users paste keys there).

#include <WebView2.h>

namespace tarvox::shell::windows {

// Debug builds open the developer tools (so the page can be inspected on a
// real machine); release builds never do.
#ifdef NDEBUG
inline constexpr bool kDeveloperTools = false;
#else
inline constexpr bool kDeveloperTools = true;
#endif

HRESULT apply_settings(ICoreWebView2* webview);

}  // namespace tarvox::shell::windows
