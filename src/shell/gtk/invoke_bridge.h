#pragma once
// The page's way into the core: window.tarvox.invoke(command, args) returns a
// Promise that resolves with the command's result or rejects with its message.
// The call travels as a request of the shared bridge protocol over a WebKit
// script message whose reply settles the Promise.

#include <webkit2/webkit2.h>

#include "shell/window_module.h"

namespace tarvox::shell::gtk {

class InvokeBridge {
 public:
  explicit InvokeBridge(const PageRequestHandler& requests) : requests_(requests) {}
  InvokeBridge(const InvokeBridge&) = delete;
  InvokeBridge& operator=(const InvokeBridge&) = delete;

  // Injects window.tarvox into every page document before its own scripts run,
  // and receives its calls.
  void attach(WebKitUserContentManager* manager);

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);
  void handle(JSCValue* message, WebKitScriptMessageReply* reply);

  const PageRequestHandler& requests_;
};

}  // namespace tarvox::shell::gtk
