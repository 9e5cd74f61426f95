#pragma once
// The Linux window lives in a module of its own (tarvox-connect-window.so,
// GTK 3 + WebKitGTK, src/shell/gtk/) that the program loads only to open the
// window: the terminal interface and the bridge never load the toolkit and its
// hundred-odd libraries. The program keeps the core; the module knows nothing
// of it but the page's requests and their replies. Both come from one build,
// so the interface is plain C++.

#include <functional>
#include <string>
#include <string_view>

namespace tarvox::shell {

inline constexpr const char* kWindowModuleFile = "tarvox-connect-window.so";
// The module's one exported function, returning its WindowModule.
inline constexpr const char* kWindowModuleEntry = "tarvox_window_module";

// Why the window cannot open when no display can be opened.
inline constexpr const char* kNoDisplay =
    "没有可用的图形显示，暂时无法打开窗口，请在桌面会话中重新打开 Tarvox Connect。";

// Takes one request of the bridge protocol from the page and answers it exactly
// once through `reply`, on any thread.
using PageRequestHandler =
    std::function<void(std::string_view request, std::function<void(std::string reply)> reply)>;

struct WindowOptions {
  // Lets a WebDriver client (WebKitWebDriver) drive the page: WebKit's
  // automation mode, as browsers offer it behind a command-line switch.
  bool automation = false;
};

struct WindowModule {
  // Initialises the toolkit on the display the environment names; false when
  // none can be opened.
  bool (*open_display)();
  // A modal error dialog titled "Tarvox Connect" with the message and one OK
  // button, owned by no window; returns once it is dismissed. Needs
  // open_display first.
  void (*show_error_dialog)(std::string_view message);
  // Shows the window with the page and runs the event loop until the window
  // is closed. Needs open_display first.
  void (*run_window)(const PageRequestHandler& requests, WindowOptions options);
};

extern "C" {
using WindowModuleEntry = const WindowModule* (*)();
}

}  // namespace tarvox::shell
