#pragma once
// Asking before a command writes: a person on a terminal answers, a script
// says --yes up front.

#include <optional>

#include "shell/cli/parsed_command.h"
#include "shell/cli/session.h"

namespace tarvox::shell::cli {

// The usage-error status when the command would write and no one could
// answer the question (standard input is no terminal) and --yes is missing.
// Checked before anything else runs.
std::optional<int> refuse_unconfirmable(Session& session, const ParsedCommand& command);

// Asks "继续？[y/N]"; only "y" or "yes" (any case) goes on.
bool confirmed(Session& session);

}  // namespace tarvox::shell::cli
