#pragma once
// One import from a validated plan to the files on disk: write lock, client
// detection, the client's planners, then the transaction. The same sequence,
// stopped before the lock and the transaction, tells what an import would do.

#include <vector>

#include "adapters/import_plan.h"
#include "import/import_result.h"
#include "platform/platform.h"
#include "storage/locations.h"
#include "storage/transaction.h"
#include "util/result.h"

namespace tarvox {

// Every failure before the transaction leaves all files as they were; the
// lock is held from before detection until the transaction has finished.
Result<ImportResult> run_import(platform::Platform& os, const ConfigLocations& locations,
                                const ImportPlan& plan);

// What run_import would write now: the changes whose text differs from the
// file, and the result it would return ("changed" says whether any file would
// be written). Takes no lock and writes nothing, so it creates no file or
// directory either; detection and the planners run exactly as in an import.
struct ImportPreview {
  std::vector<FileChange> changes;
  ImportResult result;
};

Result<ImportPreview> preview_import(platform::Platform& os, const ConfigLocations& locations,
                                     const ImportPlan& plan);

}  // namespace tarvox
