#pragma once
// What import and restore share around their one write: the question before
// it, the dry run that stops short of it, and the write itself, during which
// Ctrl-C waits.

#include <optional>
#include <string_view>
#include <vector>

#include "formats/json/json.h"
#include "shell/cli/file_diff.h"
#include "shell/cli/parsed_command.h"
#include "shell/cli/record_views.h"
#include "shell/cli/session.h"

namespace tarvox::shell::cli {

// The usage-error status when the command would write, no one could answer
// the question (standard input is no terminal) and --yes is missing. Checked
// before anything else runs.
std::optional<int> refuse_unconfirmable(Session& session, const ParsedCommand& command);

// With --yes, or when "继续？[y/N]" is answered "y" or "yes" (any case).
bool confirmed(Session& session, const ParsedCommand& command);

// The answer "no": nothing was written; status 1.
int declined(Session& session);

// A dry run's result: the summary for people, or for --json the record with
// "dryRun": true and the masked "diffs" added. Says on standard error that
// nothing was written.
int show_dry_run(Session& session, const ParsedCommand& command, json::Value record,
                 const std::vector<FileDiff>& diffs, std::string_view summary);

// Runs the bridge's `command` with Ctrl-C and SIGTERM held back from here on,
// prints its result, and ends with status 130 if one of them came meanwhile.
int write_now(Session& session, const ParsedCommand& command, std::string_view name,
              const json::Value& args, View view);

}  // namespace tarvox::shell::cli
