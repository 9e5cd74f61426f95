#pragma once
// The app_status command: for each client, its configuration file, its backup
// state and what detection finds. Read-only; never takes the busy gate.

#include "app/app_state.h"
#include "app/commands.h"

namespace tarvox::app {

// Five entries in the order codex-desktop, codex, claude-desktop, claude,
// claude-vscode. Runs on a worker thread; may probe two client programs.
Reply app_status(AppState& state);

}  // namespace tarvox::app
