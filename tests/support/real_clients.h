#pragma once
// The real Claude Code and Codex, pinned in tests/clients (installed there by
// scripts/bootstrap: the Linux builds in node_modules, the Windows builds in
// windows/node_modules), and what every test of them shares.

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/client_station.h"

namespace tarvox::testing {

// A file of tests/clients, given relative to it.
std::string clients_file(const std::string& relative);

// Why a test of the clients cannot run: `program` (a clients_file) is not
// installed, or there is `refusal` from making the test's offline network.
std::optional<std::string> clients_unavailable(const std::string& program,
                                               const std::optional<std::string>& refusal);

// The Linux builds' programs: Claude Code's platform binary (what `claude`
// runs once the wrapper's install script has copied it into place;
// scripts/bootstrap runs no such script) and Codex's launcher.
std::string claude_program();
std::string codex_program();

// Why the tests of both Linux clients cannot run, as clients_unavailable.
std::optional<std::string> linux_clients_unavailable(const std::optional<std::string>& refusal);

// Skips the running test for `reason`, or fails it where TARVOX_REQUIRE_CLIENTS=1
// (CI installs the clients and runs as root).
void skip_for(const std::string& reason);

// Claude Code's documented switches for traffic a run does not need
// (auto-update, telemetry, error reports), as NAME, value; Codex's are
// options of its command line. The network namespace stops everything else.
const std::vector<std::pair<std::string, std::string>>& quiet_claude();
const std::vector<std::string>& quiet_codex();

// There is at least one of `requests`; each carries `key` as its bearer token
// and asks for one of `models`, at least one of them for `model`.
void expect_asked(const std::vector<RecordedRequest>& requests, const std::string& key,
                  const std::string& model, const std::set<std::string>& models);

// The model slugs in what `codex debug models` printed (its catalog as JSON),
// in order; none when it is not such a catalog.
std::vector<std::string> codex_listing(const std::string& output);

// `text` with every `key` shown as {KEY}: no failure message shows the key.
std::string masked(std::string text, const std::string& key);

}  // namespace tarvox::testing
