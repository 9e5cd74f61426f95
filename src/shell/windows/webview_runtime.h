#pragma once
// Whether a Microsoft Edge WebView2 Runtime is installed: the window's
// runtime, without which nothing can be shown.

namespace tarvox::shell::windows {

// The runtime's client registration with Edge's updater, machine-wide (in the
// 32-bit view, where the updater writes it) or for this user: a version ("pv")
// that is present and neither empty nor 0.0.0.0.
bool webview_runtime_installed();

}  // namespace tarvox::shell::windows
