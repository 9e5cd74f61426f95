#include "shell/windows/web_message_bridge.h"

#include <utility>

#include "platform/wtf8.h"
#include "shell/bridge_protocol.h"
#include "shell/page_url.h"
#include "shell/windows/com_handler.h"
#include "shell/windows/com_string.h"
#include "shell/windows/invoke_script.h"

namespace tarvox::shell::windows {

WebMessageBridge::WebMessageBridge(app::AppState& state, const app::CommandTable& table,
                                   HWND window)
    : state_(state), table_(table), window_(window), workers_(kBridgeWorkerThreads) {}

HRESULT WebMessageBridge::attach(ICoreWebView2* webview, std::function<void(HRESULT)> then) {
  webview_ = ComPtr<ICoreWebView2>::keep(webview);
  EventRegistrationToken token;
  HRESULT result = webview->add_WebMessageReceived(
      make_handler<ICoreWebView2WebMessageReceivedEventHandler>(
          IID_ICoreWebView2WebMessageReceivedEventHandler,
          [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* arguments) {
            return receive(arguments);
          })
          .get(),
      &token);
  if (FAILED(result)) return result;
  // Runs in every document before its own scripts (the script itself stays
  // out of frames). It is added asynchronously: a navigation started before
  // the completion might miss it.
  return webview->AddScriptToExecuteOnDocumentCreated(
      kInvokeScript,
      make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
          IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
          [then = std::move(then)](HRESULT added, LPCWSTR) {
            then(added);
            return S_OK;
          })
          .get());
}

HRESULT WebMessageBridge::receive(ICoreWebView2WebMessageReceivedEventArgs* arguments) {
  LPWSTR source = nullptr;
  const HRESULT result = arguments->get_Source(&source);
  if (FAILED(result)) return result;
  if (!is_page_url(take_co_string(source))) return S_OK;
  // Anything but a string is not a request: the protocol refuses "" as it
  // refuses any malformed text.
  LPWSTR text = nullptr;
  const std::string request =
      SUCCEEDED(arguments->TryGetWebMessageAsString(&text)) ? take_co_string(text) : std::string();
  handle_request(state_, table_, workers_, request,
                 [this](std::string reply) { post_reply(std::move(reply)); });
  return S_OK;
}

// Synchronous replies take the same way, so every reply reaches the page in
// the order it was made. A window already gone takes no message: the reply
// stays queued until the bridge goes.
void WebMessageBridge::post_reply(std::string reply) {
  {
    const std::lock_guard<std::mutex> lock(replies_guard_);
    replies_.push_back(std::move(reply));
  }
  ::PostMessageW(window_, kReplyMessage, 0, 0);
}

void WebMessageBridge::deliver() {
  std::deque<std::string> waiting;
  {
    const std::lock_guard<std::mutex> lock(replies_guard_);
    waiting.swap(replies_);
  }
  if (!webview_) return;
  for (const std::string& reply : waiting) {
    webview_->PostWebMessageAsString(platform::to_utf16(reply).c_str());
  }
}

}  // namespace tarvox::shell::windows
