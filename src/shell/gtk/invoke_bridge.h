#pragma once
// The page's way into the core: window.tarvox.invoke(command, args) returns a
// Promise that resolves with the command's result or rejects with its message.
// The call travels as a request of the shared bridge protocol over a WebKit
// script message whose reply settles the Promise.

#include <webkit2/webkit2.h>

#include "app/app_state.h"
#include "app/commands.h"
#include "shell/worker_pool.h"

namespace tarvox::shell::gtk {

class InvokeBridge {
 public:
  InvokeBridge(app::AppState& state, const app::CommandTable& table);
  InvokeBridge(const InvokeBridge&) = delete;
  InvokeBridge& operator=(const InvokeBridge&) = delete;

  // Injects window.tarvox into every page document before its own scripts run,
  // and receives its calls.
  void attach(WebKitUserContentManager* manager);

  // No asynchronous command is queued or running.
  bool idle() const { return workers_.idle(); }

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);
  void handle(JSCValue* message, WebKitScriptMessageReply* reply);

  app::AppState& state_;
  const app::CommandTable& table_;
  WorkerPool workers_;
};

}  // namespace tarvox::shell::gtk
