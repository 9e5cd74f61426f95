#pragma once
// The restore_config command: restore one client from the record the user
// reviewed, and drop the cached discovery once the files are back.

#include "app/app_state.h"
#include "app/commands.h"
#include "app/records.h"

namespace tarvox::app {

// Runs inside the busy gate. A failed restore keeps the discovery.
Reply restore_config(AppState& state, const RestoreArgs& args);

}  // namespace tarvox::app
