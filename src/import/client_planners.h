#pragma once
// Which adapters compute a client's file changes, and in which order the
// transaction receives them.

#include <vector>

#include "adapters/import_plan.h"
#include "platform/platform.h"
#include "storage/locations.h"
#include "storage/transaction.h"
#include "util/result.h"

namespace tarvox {

// The first adapter message ends the planning; nothing computed so far is kept.
Result<std::vector<FileChange>> plan_client_changes(platform::Platform& os,
                                                    const ConfigLocations& locations,
                                                    const ImportPlan& plan);

}  // namespace tarvox
