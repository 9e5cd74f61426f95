#pragma once
// Claude Code's user settings (settings.json): point it at the station with
// the key and the chosen models, and clear every competing provider setting.

#include "adapters/import_plan.h"
#include "platform/platform.h"
#include "storage/locations.h"
#include "storage/transaction.h"
#include "util/result.h"

namespace tarvox {

// The ClaudeSettings change; reads one file, writes nothing.
Result<FileChange> plan_claude_settings(platform::Platform& os, const ConfigLocations& locations,
                                        const ImportPlan& plan);

}  // namespace tarvox
