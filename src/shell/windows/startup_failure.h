#pragma once
// The window's own failures (the webview cannot be created, its browser
// process ended): "无法启动 Tarvox Connect：" followed directly by the
// description, through the fatal routine, exit status 1.

#include <windows.h>

#include <string_view>

namespace tarvox::shell::windows {

[[noreturn]] void fail_to_start(std::string_view description);

// The system's own description of `error`, or its number when the system has
// none.
[[noreturn]] void fail_to_start(HRESULT error);

// For the results of WebView2's completion handlers, which have no caller to
// return a failure to.
inline void fail_on_error(HRESULT result) {
  if (FAILED(result)) fail_to_start(result);
}

}  // namespace tarvox::shell::windows
