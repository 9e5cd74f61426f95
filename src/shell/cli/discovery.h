#pragma once
// The catalog request of `models` and `import`: the bridge's discover_models,
// with a spinner while the station answers.

#include <string>

#include "formats/json/json.h"
#include "shell/cli/parsed_command.h"
#include "shell/cli/session.h"
#include "util/result.h"

namespace tarvox::shell::cli {

// The DiscoveryResult record, or the core's message. The discovery (with the
// key) stays in the session's state for an import that follows.
Result<json::Value> discover(Session& session, const ParsedCommand& command,
                             const std::string& key);

}  // namespace tarvox::shell::cli
