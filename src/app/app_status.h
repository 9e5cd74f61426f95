#pragma once
// The app_status command: for each client, its configuration file, its backup
// state and what detection finds. It changes nothing but the temporary files a
// crash left (removed while the write lock is free); never takes the busy gate.

#include "app/app_state.h"
#include "app/commands.h"

namespace tarvox::app {

// Five entries in the order codex-desktop, codex, claude-desktop, claude,
// claude-vscode. Runs on a worker thread; may probe two client programs.
Reply app_status(AppState& state);

}  // namespace tarvox::app
