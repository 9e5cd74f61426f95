#pragma once
// The import_config command: validate the selection against the cached
// discovery, run the import, and empty the discovery once it succeeded.

#include "app/app_state.h"
#include "app/commands.h"
#include "app/records.h"
#include "import/run_import.h"

namespace tarvox::app {

// Runs inside the busy gate. A failed import keeps the discovery, so the same
// selection can be retried without fetching again.
Reply import_config(AppState& state, const SelectionInput& selection);

// The same selection check and planning, stopped before the write lock and
// the transaction: what import_config would write now. Inside the busy gate
// like the import; the discovery stays in the slot for the import that may
// follow. Not a command of the bridge: the terminal's dry run and summary.
Result<ImportPreview> preview_import_config(AppState& state, const SelectionInput& selection);

}  // namespace tarvox::app
