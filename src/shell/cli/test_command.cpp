// test: one short request in the client's own protocol, to the station it is
// configured with now, or (--model) to the station and model of an import
// about to be made.

#include "app/arguments.h"
#include "shell/cli/discovery.h"
#include "shell/cli/key_input.h"
#include "shell/cli/record_views.h"
#include "shell/cli/spinner.h"
#include "shell/cli/subcommands.h"

namespace tarvox::shell::cli {
namespace {

constexpr const char* kKeyWithoutModel =
    "--key-file 与 --key-stdin 只用于导入前测试，请同时给出 --model。"
    "\n运行 tarvox-connect test --help 查看用法。";
constexpr const char* kSending = "正在向中转站发送一次简短的测试请求";

app::Reply send_test(Session& session, const app::ConnectionTestInput& input) {
  Spinner spinner(session.terminal().errors, kSending);
  return session.call("test_connection", app::encode_connection_test_arguments(input));
}

}  // namespace

int run_test(Session& session, const ParsedCommand& command) {
  if (!command.test_model) {
    if (command.key.file || command.key.from_stdin) return session.usage_error(kKeyWithoutModel);
    return session.report(send_test(session, {command.client, {}, {}}), command.json,
                          connection_test_view);
  }
  auto key = read_api_key(session, command.key);
  if (!key) return key.error();
  auto discovery = discover(session, command, *key);
  if (!discovery) return session.failed(discovery.error());
  const std::string& discovery_id = (*discovery)["discoveryId"].get_ref<const std::string&>();
  return session.report(send_test(session, {std::nullopt, discovery_id, *command.test_model}),
                        command.json, connection_test_view);
}

}  // namespace tarvox::shell::cli
