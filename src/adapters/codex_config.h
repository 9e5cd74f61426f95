#pragma once
// Codex's home: the catalog file, auth.json and config.toml, the latter
// patched in place so comments and other providers stay.

#include <string>
#include <vector>

#include "adapters/import_plan.h"
#include "platform/platform.h"
#include "storage/locations.h"
#include "storage/transaction.h"
#include "util/result.h"

namespace tarvox {

// The base address config.toml gives Codex: the station's "/v1", to which
// Codex appends its endpoint path.
std::string codex_base_url(const ImportPlan& plan);

// [CodexCatalog, CodexAuth, CodexConfig]; reads three files, writes nothing.
Result<std::vector<FileChange>> plan_codex_changes(platform::Platform& os,
                                                   const ConfigLocations& locations,
                                                   const ImportPlan& plan);

}  // namespace tarvox
