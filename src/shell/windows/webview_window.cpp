#include "shell/windows/webview_window.h"

#include <objbase.h>

#include <functional>
#include <string>
#include <utility>

#include "shell/windows/startup_failure.h"
#include "shell/windows/web_message_bridge.h"
#include "shell/windows/webview_host.h"
#include "shell/windows/window_placement.h"
#include "shell/windows/window_theme.h"

namespace tarvox::shell::windows {
namespace {

constexpr const wchar_t* kWindowClass = L"TarvoxConnectMain";
// The application icon in the resource file (packaging/windows/tarvox-connect.rc.in).
constexpr int kIconResource = 1;

// Asked of the user when the page has not answered for a long while.
constexpr const wchar_t* kHangQuestion =
    L"页面长时间没有响应。\n\n选择“是”重新加载页面（尚未保存的输入会丢失）；选择“否”继续等待。";

// What lives as long as the window: the webview and the bridge that talks to
// it. Reached from the window procedure through the window's user data.
struct MainWindow {
  MainWindow(app::AppState& state, const app::CommandTable& table, HWND window)
      : bridge(state, table, window) {}

  WebViewHost host;
  WebMessageBridge bridge;
  // Windows asked whether the session may end (sign-out, shutdown).
  bool session_ending = false;
};

MainWindow* main_window_of(HWND window) {
  return reinterpret_cast<MainWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

void keep_minimum_size(HWND window, LPARAM parameter) {
  const SIZE minimum = minimum_outer_size(window);
  reinterpret_cast<MINMAXINFO*>(parameter)->ptMinTrackSize = {minimum.cx, minimum.cy};
}

// The system's suggestion keeps the same logical size on the new monitor.
void follow_dpi(HWND window, LPARAM parameter) {
  const RECT& suggested = *reinterpret_cast<const RECT*>(parameter);
  ::SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The webview goes first, while its parent window still exists.
void close_window(MainWindow& main, HWND window) {
  main.bridge.detach();
  main.host.close();
  ::DestroyWindow(window);
}

// While the session ends the browser process may end before this one: that is
// no failure to tell anyone about. Otherwise the window goes out of sight, its
// webview closed, and the box it owns is all that shows.
void end_in_failure(MainWindow& main, HWND window, const std::string& description) {
  if (main.session_ending) {
    close_window(main, window);
    return;
  }
  main.bridge.detach();
  main.host.close();
  ::ShowWindow(window, SW_HIDE);
  fail_to_start_in(window, description);
}

void ask_about_hang(MainWindow& main, HWND window) {
  const int answer =
      ::MessageBoxW(window, kHangQuestion, kProductName, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
  main.host.answer_hang(answer == IDYES);
}

// What the webview's handlers left to the message loop.
void attend(MainWindow& main, HWND window) {
  const WebViewHost::Attention attention = main.host.take_attention();
  if (attention.failure) end_in_failure(main, window, *attention.failure);
  if (attention.hang && !main.session_ending) ask_about_hang(main, window);
}

LRESULT handle(MainWindow& main, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      main.host.fit(wparam == SIZE_MINIMIZED);
      return 0;
    case WM_MOVE:
      main.host.window_moved();
      return 0;
    case WM_ACTIVATE: {
      // The default gives the window the focus; the page then takes it.
      const LRESULT result = ::DefWindowProcW(window, message, wparam, lparam);
      if (LOWORD(wparam) != WA_INACTIVE) main.host.focus();
      return result;
    }
    case WM_SETFOCUS:
      main.host.focus();
      return 0;
    case WM_DPICHANGED:
      follow_dpi(window, lparam);
      return 0;
    case WebMessageBridge::kReplyMessage:
      main.bridge.deliver();
      return 0;
    case WebViewHost::kAttentionMessage:
      attend(main, window);
      return 0;
    case WM_TIMER:
      if (wparam == WebViewHost::kRetryTimer) main.host.retry();
      return 0;
    case WM_QUERYENDSESSION:
      main.session_ending = true;
      return TRUE;
    case WM_ENDSESSION:
      // Signing out or shutting down: nothing is left to save (an import
      // runs on this thread, so none is half done), and nothing is shown.
      if (wparam != FALSE) {
        close_window(main, window);
      } else {
        main.session_ending = false;
      }
      return 0;
    case WM_CLOSE:
      close_window(main, window);
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(window, message, wparam, lparam);
  }
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_GETMINMAXINFO) {
    keep_minimum_size(window, lparam);
    return 0;
  }
  MainWindow* main = main_window_of(window);
  if (main == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
  return handle(*main, window, message, wparam, lparam);
}

HWND create_window(COLORREF background) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = instance;
  window_class.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = ::CreateSolidBrush(background);
  window_class.lpszClassName = kWindowClass;
  if (::RegisterClassExW(&window_class) == 0) fail_to_start(HRESULT_FROM_WIN32(::GetLastError()));
  // Made hidden, placed once its monitor and DPI are known, then shown.
  HWND window = ::CreateWindowExW(0, kWindowClass, kProductName, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                  instance, nullptr);
  if (window == nullptr) fail_to_start(HRESULT_FROM_WIN32(::GetLastError()));
  const RECT place = initial_placement(window);
  ::SetWindowPos(window, nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
  return window;
}

// COM on this thread, single-threaded: WebView2 requires it, and calls every
// handler on it.
void initialise_com() {
  const HRESULT result = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(result)) fail_to_start(result);
}

// The message loop until the window is gone; its objects go before COM does.
void show_until_closed(app::AppState& state, const app::CommandTable& table,
                       const WebViewLoader& loader) {
  const COLORREF background = page_background();
  HWND window = create_window(background);
  MainWindow main(state, table, window);
  ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&main));
  main.host.start(window, loader, background,
                  [&main](ICoreWebView2* webview, std::function<void(HRESULT)> then) {
                    return main.bridge.attach(webview, std::move(then));
                  });
  ::ShowWindow(window, SW_SHOWNORMAL);
  ::UpdateWindow(window);
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  // A catalog request or a client probe may still be waiting, for up to its
  // time limit. Neither writes anything, and the window is gone: end now
  // rather than linger without a window (or wait for the workers as the
  // bridge would on its way out): at once, no thread or library running
  // another line (MinGW has no quick_exit).
  if (!main.bridge.idle()) ::TerminateProcess(::GetCurrentProcess(), 0);
}

}  // namespace

void run_window(app::AppState& state, const app::CommandTable& table, const WebViewLoader& loader) {
  initialise_com();
  show_until_closed(state, table, loader);
  ::CoUninitialize();
}

}  // namespace tarvox::shell::windows
