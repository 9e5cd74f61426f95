// status, points and models: they only read, and print what the bridge's
// command returns.

#include "shell/cli/discovery.h"
#include "shell/cli/key_input.h"
#include "shell/cli/record_views.h"
#include "shell/cli/spinner.h"
#include "shell/cli/subcommands.h"

namespace tarvox::shell::cli {

int run_status(Session& session, const ParsedCommand& command) {
  app::Reply reply;
  {
    Spinner spinner(session.terminal().errors, "正在检测客户端");
    reply = session.call("app_status", json::Value::object());
  }
  return session.report(reply, command.json, status_view);
}

int run_points(Session& session, const ParsedCommand& command) {
  return session.report(session.call("restore_points", json::Value::object()), command.json,
                        points_view);
}

int run_models(Session& session, const ParsedCommand& command) {
  auto key = read_api_key(session, command.key);
  if (!key) return key.error();
  return session.report(discover(session, command, *key), command.json, models_view);
}

}  // namespace tarvox::shell::cli
