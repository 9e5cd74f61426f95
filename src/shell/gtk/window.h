#pragma once
// The program's one window: the embedded page in a WebKitGTK view.

#include "app/app_state.h"
#include "app/commands.h"

namespace tarvox::shell::gtk {

inline constexpr const char* kProductName = "Tarvox Connect";
inline constexpr const char* kApplicationId = "com.tarvox.connect";

// Why the window cannot open when no display can be opened.
inline constexpr const char* kNoDisplay =
    "没有可用的图形显示，暂时无法打开窗口，请在桌面会话中重新打开 Tarvox Connect。";

// Initialises GTK on the display the environment names; false when none can be
// opened.
bool open_display();

struct WindowOptions {
  // Lets a WebDriver client (WebKitWebDriver) drive the page: WebKit's
  // automation mode, as browsers offer it behind a command-line switch.
  bool automation = false;
};

// Shows the window with the page and runs the event loop until the window is
// closed. Needs open_display first. When an asynchronous command is still at
// work then, the process ends at once with status 0 instead of returning.
void run_window(app::AppState& state, const app::CommandTable& table, WindowOptions options);

}  // namespace tarvox::shell::gtk
