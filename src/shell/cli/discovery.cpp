#include "shell/cli/discovery.h"

#include "app/arguments.h"
#include "shell/cli/spinner.h"

namespace tarvox::shell::cli {

Result<json::Value> discover(Session& session, const ParsedCommand& command,
                             const std::string& key) {
  const json::Value args =
      app::encode_discovery_arguments({command.client, key, command.station});
  Spinner spinner(session.terminal().errors, "正在获取模型目录");
  return session.call("discover_models", args);
}

}  // namespace tarvox::shell::cli
