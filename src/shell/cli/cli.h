#pragma once
// The terminal interface: `tarvox-connect status | models | import | restore
// | points ...`, a transport like the window and the bridge. Every subcommand
// runs the bridge's command handlers on the same application state; only the
// dry runs stop the same planning code before anything is written.

#include <string_view>

namespace tarvox::shell::cli {

// Whether the first argument names a subcommand.
bool is_subcommand(std::string_view word);

// Runs the subcommand in argv[1]; the exit status.
int run_cli(int argc, const char* const* argv);

}  // namespace tarvox::shell::cli
