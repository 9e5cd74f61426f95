#pragma once
// The page's way into the core on Windows: window.tarvox.invoke, injected
// before the page's scripts, sends each request as a web message; its line
// goes through the shared bridge protocol as a --stdio line does. Messages
// from anywhere but the page are dropped unanswered. Replies, whichever thread
// makes them, are posted to the window and sent to the page from its thread:
// WebView2 is called on that thread only.

#include <windows.h>

#include <WebView2.h>

#include <functional>
#include <string>

#include "app/app_state.h"
#include "app/commands.h"
#include "shell/windows/com_ptr.h"
#include "shell/worker_pool.h"

namespace tarvox::shell::windows {

class WebMessageBridge {
 public:
  // The window message a reply arrives with; its LPARAM owns the reply text.
  static constexpr UINT kReplyMessage = WM_APP + 1;

  WebMessageBridge(app::AppState& state, const app::CommandTable& table, HWND window);
  WebMessageBridge(const WebMessageBridge&) = delete;
  WebMessageBridge& operator=(const WebMessageBridge&) = delete;

  // Injects window.tarvox and listens to the page; `then` (loading the page)
  // runs once the script is sure to be in every new document.
  HRESULT attach(ICoreWebView2* webview, std::function<HRESULT()> then);
  // The webview is going away: replies still to come are dropped.
  void detach() { webview_.reset(); }

  // For kReplyMessage, on the window's thread.
  void deliver(LPARAM reply);

  // No asynchronous command is queued or running.
  bool idle() const { return workers_.idle(); }

 private:
  HRESULT receive(ICoreWebView2WebMessageReceivedEventArgs* arguments);
  void post_reply(std::string reply) const;

  app::AppState& state_;
  const app::CommandTable& table_;
  HWND window_;
  ComPtr<ICoreWebView2> webview_;
  WorkerPool workers_;
};

}  // namespace tarvox::shell::windows
