#pragma once
// The page served from the program itself: the webview's every request is
// answered here, never by the network or a file. An embedded asset at the
// page's origin comes with its media type; anything else is 404, and a
// request whose answer cannot be built is 500. Every answer carries the
// content security policy.

#include <WebView2.h>

namespace tarvox::shell::windows {

HRESULT serve_page_assets(ICoreWebView2* webview, ICoreWebView2Environment* environment);

}  // namespace tarvox::shell::windows
