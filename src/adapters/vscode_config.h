#pragma once
// VS Code's user settings: the environment list the Claude Code extension
// starts its process with, and the switch that keeps the extension from asking
// for a sign-in, edited without touching any other byte of the file.

#include "adapters/import_plan.h"
#include "platform/platform.h"
#include "storage/locations.h"
#include "storage/transaction.h"
#include "util/result.h"

namespace tarvox {

// The ClaudeVscode change; reads one file, writes nothing.
Result<FileChange> plan_vscode_settings(platform::Platform& os, const ConfigLocations& locations,
                                        const ImportPlan& plan);

}  // namespace tarvox
