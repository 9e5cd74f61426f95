#pragma once
// Codex's home: the catalog file, auth.json and config.toml, the latter
// patched in place so comments and other providers stay.

#include <vector>

#include "adapters/import_plan.h"
#include "platform/platform.h"
#include "storage/locations.h"
#include "storage/transaction.h"
#include "util/result.h"

namespace tarvox {

// [CodexCatalog, CodexAuth, CodexConfig]; reads three files, writes nothing.
Result<std::vector<FileChange>> plan_codex_changes(platform::Platform& os,
                                                   const ConfigLocations& locations,
                                                   const ImportPlan& plan);

}  // namespace tarvox
