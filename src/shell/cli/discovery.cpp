#include "shell/cli/discovery.h"

#include "shell/cli/spinner.h"

namespace tarvox::shell::cli {

Result<json::Value> discover(Session& session, const ParsedCommand& command,
                             const std::string& key) {
  json::Value input = json::Value::object();
  input["client"] = wire_id(command.client);
  input["apiKey"] = key;
  input["baseUrl"] = command.station;
  json::Value args = json::Value::object();
  args["input"] = std::move(input);
  Spinner spinner(session.terminal().errors, "正在获取模型目录");
  return session.call("discover_models", args);
}

}  // namespace tarvox::shell::cli
