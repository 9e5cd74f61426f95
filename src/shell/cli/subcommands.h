#pragma once
// The subcommands. Each returns the exit status: 0 success, 1 the
// operation failed (its message on standard error), 2 usage error, 130
// interrupted.

#include "shell/cli/parsed_command.h"
#include "shell/cli/session.h"

namespace tarvox::shell::cli {

int run_status(Session& session, const ParsedCommand& command);
int run_points(Session& session, const ParsedCommand& command);
int run_models(Session& session, const ParsedCommand& command);
int run_import(Session& session, const ParsedCommand& command);
int run_restore(Session& session, const ParsedCommand& command);
int run_test(Session& session, const ParsedCommand& command);

}  // namespace tarvox::shell::cli
