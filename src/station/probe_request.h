#pragma once
// The request of the connection test, as the pinned clients send theirs: the
// same path and query, the headers by which a station knows the client (user
// agent, version, beta list), the key in the client's own header, and a body
// of the client's shape cut to one word and a few tokens.

#include <optional>
#include <string>
#include <vector>

#include "station/connection_probe.h"

namespace tarvox::station {

// The versions the requests copy; moved together with tests/clients.
inline constexpr const char* kClaudeCodeVersion = "2.1.328";
inline constexpr const char* kCodexVersion = "0.169.0";

std::string probe_url(const ProbeTarget& target);
// "Name: value" lines; one holds the key.
std::vector<std::string> probe_headers(const ProbeTarget& target);
// None when the model id cannot be written as JSON text.
std::optional<std::string> probe_body(const ProbeTarget& target);

}  // namespace tarvox::station
