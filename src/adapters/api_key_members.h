#pragma once
// Where an import writes the API key, file by file, and the keys that stand
// there in a file's text, so that a text can be shown without them.

#include <string>
#include <string_view>
#include <vector>

#include "storage/locations.h"

namespace tarvox {

// Claude Code's environment variable for the key (settings "env", and an entry
// name of the VS Code list).
inline constexpr std::string_view kAuthTokenVariable = "ANTHROPIC_AUTH_TOKEN";
// The member of Codex's auth.json.
inline constexpr std::string_view kCodexKeyMember = "OPENAI_API_KEY";
// The member of the Claude desktop gateway profile.
inline constexpr std::string_view kGatewayKeyMember = "inferenceGatewayApiKey";

// The non-empty strings that the text holds where an import of the kind puts
// the key: an earlier import's key, or the user's own. None for kinds without
// a key and for texts that do not parse.
std::vector<std::string> api_keys_in(FileKind kind, std::string_view text);

}  // namespace tarvox
