#pragma once
// The environment list ("claudeCode.environmentVariables") the VS Code
// extension starts Claude Code with: the user's own entries stay, provider
// entries go, and the station's entries come last.

#include <optional>

#include "adapters/import_plan.h"
#include "formats/json/json.h"
#include "util/result.h"

namespace tarvox {

// `current` is the list as the settings hold it, none when they have none.
// Fails when it is not a list of objects with string "name" and "value".
Result<json::Value> rebuild_environment_list(const std::optional<json::Value>& current,
                                             const ImportPlan& plan);

}  // namespace tarvox
