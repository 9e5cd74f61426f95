#pragma once
// The program's one window on Windows: the embedded page in WebView2.

#include "app/app_state.h"
#include "app/commands.h"
#include "shell/windows/webview_loader.h"

namespace tarvox::shell::windows {

inline constexpr const wchar_t* kProductName = L"Tarvox Connect";

// Shows the window with the page and runs the message loop on this thread
// (COM initialised single-threaded on it) until the window is closed. When an
// asynchronous command is still at work then, the process ends at once with
// status 0 instead of returning.
void run_window(app::AppState& state, const app::CommandTable& table, const WebViewLoader& loader);

}  // namespace tarvox::shell::windows
