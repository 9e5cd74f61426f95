#pragma once
// The program's one window: the embedded page in a WebKitGTK view.

#include "shell/window_module.h"

namespace tarvox::shell::gtk {

inline constexpr const char* kProductName = "Tarvox Connect";
inline constexpr const char* kApplicationId = "com.tarvox.connect";

// See WindowModule.
bool open_display();

// See WindowModule. When a request is still unanswered once the window is
// closed, its reply is never sent.
void run_window(const PageRequestHandler& requests, WindowOptions options);

}  // namespace tarvox::shell::gtk
