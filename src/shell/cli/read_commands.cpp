// status, points and models: they only read, and print what the bridge's
// command returns.

#include "shell/cli/discovery.h"
#include "shell/cli/key_input.h"
#include "shell/cli/record_views.h"
#include "shell/cli/spinner.h"
#include "shell/cli/subcommands.h"

namespace tarvox::shell::cli {
namespace {

using View = std::string (*)(const json::Value&, const Style&);

int show(Session& session, const ParsedCommand& command, const app::Reply& reply, View view) {
  if (!reply) return session.failed(reply.error());
  if (command.json) return session.print_json(*reply);
  session.print(view(*reply, session.out_style()));
  return 0;
}

}  // namespace

int run_status(Session& session, const ParsedCommand& command) {
  app::Reply reply;
  {
    Spinner spinner(session.terminal().errors, "正在检测客户端");
    reply = session.call("app_status", json::Value::object());
  }
  return show(session, command, reply, status_view);
}

int run_points(Session& session, const ParsedCommand& command) {
  return show(session, command, session.call("restore_points", json::Value::object()), points_view);
}

int run_models(Session& session, const ParsedCommand& command) {
  auto key = read_api_key(session, command.key);
  if (!key) return key.error();
  return show(session, command, discover(session, command, *key),
              [](const json::Value& discovery, const Style&) { return models_view(discovery); });
}

}  // namespace tarvox::shell::cli
