#pragma once
// The window's own failures (the webview cannot be created, its browser
// process ended): "无法启动 Tarvox Connect：" followed directly by the
// description, through the fatal routine, exit status 1.

#include <windows.h>

#include <string>
#include <string_view>

namespace tarvox::shell::windows {

// Before the window exists: the box has no owner.
[[noreturn]] void fail_to_start(std::string_view description);
[[noreturn]] void fail_to_start(HRESULT error);

// From the window's message loop, never from inside a WebView2 handler: the
// box is owned by `window`, which its caller has hidden first.
[[noreturn]] void fail_to_start_in(HWND window, std::string_view description);

// The system's own description of `error`, or its number when the system has
// none.
std::string describe_error(HRESULT error);

}  // namespace tarvox::shell::windows
