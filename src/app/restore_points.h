#pragma once
// The restore_points command: what the restore dialog lists per client.
// Read-only; never takes the busy gate.

#include "app/app_state.h"
#include "app/commands.h"

namespace tarvox::app {

// An array of four points, claude-desktop, claude, claude-vscode, codex; a
// client whose record cannot be previewed carries its message in "error".
Reply restore_points(AppState& state);

}  // namespace tarvox::app
