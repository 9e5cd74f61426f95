#pragma once
// The Claude desktop app's third-party (gateway) mode: the gateway profile,
// the configuration library that lists it, and the mode in both settings files.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adapters/import_plan.h"
#include "formats/json/json.h"
#include "platform/platform.h"
#include "storage/locations.h"
#include "storage/transaction.h"
#include "util/result.h"

namespace tarvox {

// Whether the desktop app accepts the model id (Claude model families only).
bool is_claude_desktop_model(std::string_view model_id);

// [ClaudeDesktopProfile, ClaudeDesktopMeta, ClaudeThreepConfig,
// ClaudeDesktopConfig]; reads up to four files, writes nothing.
Result<std::vector<FileChange>> plan_claude_desktop(platform::Platform& os,
                                                    const ConfigLocations& locations,
                                                    const ImportPlan& plan);

// Sets top-level keys of a strict-JSON file, in the pairs' order, keeping
// everything else and the file's style.
Result<FileChange> set_json_keys(platform::Platform& os, const ConfigLocations& locations,
                                 FileKind kind,
                                 const std::vector<std::pair<std::string, json::Value>>& pairs);

}  // namespace tarvox
