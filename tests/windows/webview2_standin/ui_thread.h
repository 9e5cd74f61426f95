#pragma once
// The thread the host made the environment on: WebView2 raises every event
// and completes every creation there, from the host's own message loop, and
// refuses calls from any other thread.

#include <functional>

namespace tarvox::standin {

// Called on the host's thread when it first asks for an environment.
void adopt_ui_thread();
bool on_ui_thread();
// The user closes the host's window: WM_CLOSE to that thread's captioned
// top-level windows (not an input method's).
void close_host_windows();
// Runs `task` on that thread from its message loop, after `delay_ms`.
void later(std::function<void()> task, unsigned delay_ms = 0);

}  // namespace tarvox::standin
