#pragma once
// The webview in the window: its environment (the installed runtime, with the
// program's own user data folder), its controller sized to the window's client
// area, and the page loaded under the window's rules. Created asynchronously on
// the window's thread; creation errors that pass (a data folder another
// instance is still letting go of, a browser process that was ended, an early
// logon) are tried again a few times. What a WebView2 handler must not do
// itself, the fatal box or a question, it leaves to the window's message loop:
// the host notes it and wakes the window with kAttentionMessage.

#include <windows.h>

#include <WebView2.h>

#include <functional>
#include <optional>
#include <string>

#include "shell/windows/com_ptr.h"
#include "shell/windows/renderer_watch.h"
#include "shell/windows/webview_loader.h"

namespace tarvox::shell::windows {

class WebViewHost {
 public:
  static constexpr UINT kAttentionMessage = WM_APP + 2;
  // The window's timer that tries creation again.
  static constexpr UINT_PTR kRetryTimer = 1;

  // Given the new webview before the page is loaded: the bridge attaches
  // here, then runs the second argument, which loads the page.
  using Attach = std::function<HRESULT(ICoreWebView2*, std::function<void(HRESULT)>)>;

  // What the window has to do from its message loop.
  struct Attention {
    // The program cannot go on: the description after "无法启动 Tarvox Connect：".
    std::optional<std::string> failure;
    // The page has not answered for a long while: reload it or wait?
    bool hang = false;
  };

  // Starts creating the webview for `window`, whose background shows
  // `background` until the page paints.
  void start(HWND window, const WebViewLoader& loader, COLORREF background, Attach attach);
  // For kRetryTimer.
  void retry();
  // For kAttentionMessage: what was noted since, and nothing more after.
  Attention take_attention();
  // The user's answer to the question about a hang.
  void answer_hang(bool reload);

  // The controller follows the window: its client area, hidden while
  // minimised; child windows such as an input method's follow its moves.
  void fit(bool minimised);
  void window_moved();
  void focus();
  // Before the window is destroyed; whatever creation or handler comes after
  // does nothing.
  void close();

 private:
  void create_environment();
  HRESULT on_environment(ICoreWebView2Environment* environment);
  HRESULT create_controller();
  HRESULT on_controller(ICoreWebView2Controller* controller);
  void on_script_added(HRESULT added);
  void creation_failed(HRESULT error);
  HRESULT watch_processes();
  HRESULT on_process_failed(ICoreWebView2ProcessFailedEventArgs* arguments);
  HRESULT act(RendererAction action);
  void fail(std::string description);
  void wake() const;
  void discard();

  HWND window_ = nullptr;
  const WebViewLoader* loader_ = nullptr;
  std::wstring data_folder_;
  COLORREF background_ = 0;
  Attach attach_;
  std::size_t retries_ = 0;
  bool retry_pending_ = false;
  bool closed_ = false;
  bool background_in_options_ = false;
  Attention attention_;
  RendererWatch renderer_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> webview_;
};

}  // namespace tarvox::shell::windows
