#pragma once
// The import_config command: validate the selection against the cached
// discovery, run the import, and empty the discovery once it succeeded.

#include "app/app_state.h"
#include "app/commands.h"
#include "app/records.h"

namespace tarvox::app {

// Runs inside the busy gate. A failed import keeps the discovery, so the same
// selection can be retried without fetching again.
Reply import_config(AppState& state, const SelectionInput& selection);

}  // namespace tarvox::app
