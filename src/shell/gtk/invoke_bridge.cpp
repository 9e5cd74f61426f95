#include "shell/gtk/invoke_bridge.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "shell/page_url.h"

namespace tarvox::shell::gtk {
namespace {

// The script below names it too: window.webkit.messageHandlers.tarvox.
constexpr const char* kChannel = "tarvox";

// Runs in the page's own world, before any of its scripts. The reply is the
// bridge protocol's JSON text; `ok` decides how the Promise settles.
// The request is posted during the call, not from a promise reaction: at
// start-up the page's first style and layout work ran before such a
// reaction, and the status request left hundreds of milliseconds after the
// page asked.
constexpr const char* kInvokeScript = R"js((() => {
  'use strict';
  const channel = window.webkit.messageHandlers.tarvox;
  let lastId = 0;
  const post = (command, args) => {
    try {
      return channel.postMessage(JSON.stringify({ id: ++lastId, cmd: command, args }));
    } catch (error) {
      return Promise.reject(error);
    }
  };
  const invoke = (command, args = {}) =>
    post(command, args).then((replyText) => {
      const reply = JSON.parse(replyText);
      if (reply.ok) return reply.result;
      throw reply.error;
    });
  Object.defineProperty(window, 'tarvox', { value: Object.freeze({ invoke }) });
})();
)js";

// What a reply needs until the main thread sends it. The WebKit objects are
// let go right after sending, on the main thread: the last copy of this
// holder may die on a worker. A reply still waiting when the window closes is
// never sent, and the process ends with it.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void send(const std::string& text) {
    JSCValue* value = jsc_value_new_string(context_, text.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
    webkit_script_message_reply_unref(std::exchange(reply_, nullptr));
    g_object_unref(std::exchange(context_, nullptr));
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

// WebKit objects may be touched on the main thread only; workers hand their
// answers over through the default main context (at once when already on it).
void on_main_thread(std::function<void()> task) {
  auto* owned = new std::function<void()>(std::move(task));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace

void InvokeBridge::attach(WebKitUserContentManager* manager) {
  const std::string page_urls = std::string(kPageRoot) + "*";
  const char* const allowed[] = {page_urls.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(kInvokeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);

  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kChannel,
                                                                         nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + kChannel;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), this);
}

gboolean InvokeBridge::on_message(WebKitUserContentManager* /*manager*/, JSCValue* message,
                                  WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<InvokeBridge*>(self)->handle(message, reply);
  return TRUE;
}

void InvokeBridge::handle(JSCValue* message, WebKitScriptMessageReply* reply) {
  // Anything but a string is not a request: the protocol refuses "" as it
  // refuses any malformed text.
  std::string request;
  if (jsc_value_is_string(message)) {
    char* text = jsc_value_to_string(message);
    request = text;
    g_free(text);
  }
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
  requests_(request, [pending](std::string answer) {
    on_main_thread([pending, answer = std::move(answer)] { pending->send(answer); });
  });
}

}  // namespace tarvox::shell::gtk
