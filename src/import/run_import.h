#pragma once
// One import from a validated plan to the files on disk: write lock, client
// detection, the client's planners, then the transaction.

#include "adapters/import_plan.h"
#include "import/import_result.h"
#include "platform/platform.h"
#include "storage/locations.h"
#include "util/result.h"

namespace tarvox {

// Every failure before the transaction leaves all files as they were; the
// lock is held from before detection until the transaction has finished.
Result<ImportResult> run_import(platform::Platform& os, const ConfigLocations& locations,
                                const ImportPlan& plan);

}  // namespace tarvox
