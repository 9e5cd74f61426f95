#pragma once
// Finds the Claude Code extension among the user's VS Code extensions.

#include <optional>
#include <string>

#include "platform/platform.h"

namespace tarvox {

struct ExtensionFinding {
  bool installed = false;
  std::optional<std::string> version;
};

// Looks in home + ".vscode/extensions" for folders named
// "anthropic.claude-code-..." (exact case). Every match makes the extension
// installed; the version comes from the package.json of the last match that
// could be read and parsed.
ExtensionFinding find_claude_code_extension(platform::Platform& os, const std::string& home);

}  // namespace tarvox
