#pragma once
// The webview in the window: its environment (the installed runtime, with the
// program's own user data folder), its controller sized to the window's client
// area, and the page loaded under the window's rules. Created asynchronously on
// the window's thread; a failure on the way ends the program with "无法启动
// Tarvox Connect：" and the system's description of the error.

#include <windows.h>

#include <WebView2.h>

#include <functional>

#include "shell/windows/com_ptr.h"
#include "shell/windows/webview_loader.h"

namespace tarvox::shell::windows {

class WebViewHost {
 public:
  // Given the new webview before the page is loaded: the bridge attaches
  // here, then runs the second argument, which loads the page.
  using Attach = std::function<HRESULT(ICoreWebView2*, std::function<HRESULT()>)>;

  // Starts creating the webview for `window`, whose background shows
  // `background` until the page paints.
  void start(HWND window, const WebViewLoader& loader, COLORREF background, Attach attach);

  // The controller follows the window: its client area, hidden while
  // minimised; child windows such as an input method's follow its moves.
  void fit(HWND window, bool minimised);
  void window_moved();
  void focus();
  // Before the window is destroyed.
  void close();

 private:
  HRESULT on_environment(HWND window, ICoreWebView2Environment* environment);
  HRESULT on_controller(HWND window, ICoreWebView2Controller* controller);

  COLORREF background_ = 0;
  Attach attach_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
};

}  // namespace tarvox::shell::windows
