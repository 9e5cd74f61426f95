#pragma once
// Keeps the webview on the page: navigations elsewhere (links, forms, scripts,
// dropped files) are cancelled, no second window opens, downloads and
// permission requests are refused.

#include <WebView2.h>

namespace tarvox::shell::windows {

HRESULT keep_on_page(ICoreWebView2* webview);

}  // namespace tarvox::shell::windows
