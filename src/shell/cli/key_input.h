#pragma once
// Where the API key comes from: never the command line itself (every local
// user can read a process's arguments, and shells keep history).

#include <string>

#include "shell/cli/parsed_command.h"
#include "shell/cli/session.h"
#include "util/result.h"

namespace tarvox::shell::cli {

// The first source given: --key-file, --key-stdin, the environment variable
// TARVOX_API_KEY, or, on a terminal, a prompt that does not echo. The key is
// passed on as read; the core checks and trims it. The failure is the exit
// status, its message already told.
tl::expected<std::string, int> read_api_key(Session& session, const KeySource& source);

}  // namespace tarvox::shell::cli
