#pragma once
// The page's way into the core on Windows: window.tarvox.invoke, injected
// before the page's scripts, sends each request as a web message; its line
// goes through the shared bridge protocol as a --stdio line does. Messages
// from anywhere but the page are dropped unanswered. Replies, whichever thread
// makes them, wait in the bridge's own queue; a message only wakes the
// window's thread, which sends them to the page: WebView2 is called on that
// thread only. The message carries nothing, so one posted by another process
// finds the queue as it is and does nothing more.

#include <windows.h>

#include <WebView2.h>

#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "app/app_state.h"
#include "app/commands.h"
#include "shell/windows/com_ptr.h"
#include "shell/worker_pool.h"

namespace tarvox::shell::windows {

class WebMessageBridge {
 public:
  // The window message that says replies are waiting.
  static constexpr UINT kReplyMessage = WM_APP + 1;

  WebMessageBridge(app::AppState& state, const app::CommandTable& table, HWND window);
  WebMessageBridge(const WebMessageBridge&) = delete;
  WebMessageBridge& operator=(const WebMessageBridge&) = delete;

  // Injects window.tarvox and listens to the page; `then` (loading the page)
  // gets the result of adding the script once it is sure to be in every new
  // document.
  HRESULT attach(ICoreWebView2* webview, std::function<void(HRESULT)> then);
  // The webview is going away: replies still to come are dropped.
  void detach() { webview_.reset(); }

  // For kReplyMessage, on the window's thread: sends what waits, in order.
  void deliver();

  // No asynchronous command is queued or running.
  bool idle() const { return workers_.idle(); }

 private:
  HRESULT receive(ICoreWebView2WebMessageReceivedEventArgs* arguments);
  void post_reply(std::string reply);

  app::AppState& state_;
  const app::CommandTable& table_;
  HWND window_;
  ComPtr<ICoreWebView2> webview_;
  std::mutex replies_guard_;
  std::deque<std::string> replies_;
  // Last: its threads end before the queue they post to.
  WorkerPool workers_;
};

}  // namespace tarvox::shell::windows
