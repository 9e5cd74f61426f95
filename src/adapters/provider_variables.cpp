#include "adapters/provider_variables.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tarvox {
namespace {

constexpr std::array<std::string_view, 3> kProviderPrefixes = {"ANTHROPIC_", "AWS_",
                                                               "VERTEX_REGION_"};

constexpr std::array<std::string_view, 15> kProviderNames = {
    "CLAUDE_CODE_USE_BEDROCK",
    "CLAUDE_CODE_USE_VERTEX",
    "CLAUDE_CODE_USE_FOUNDRY",
    "CLAUDE_CODE_USE_GATEWAY",
    "CLAUDE_CODE_USE_MANTLE",
    "CLAUDE_CODE_USE_ANTHROPIC_AWS",
    "CLAUDE_CODE_USE_ANTHROPIC_GOOGLE_CLOUD",
    "CLAUDE_CODE_SUBAGENT_MODEL",
    "CLAUDE_CODE_SUBAGENT_MODEL_FORCE",
    "CLOUD_ML_REGION",
    "GOOGLE_APPLICATION_CREDENTIALS",
    "CLAUDE_CODE_OAUTH_TOKEN",
    "CLAUDE_CODE_OAUTH_REFRESH_TOKEN",
    "CLAUDE_CODE_OAUTH_SCOPES",
    "CLAUDE_CODE_API_KEY_HELPER_TTL_MS",
};

// Prefix and suffix are tested independently, so they may share the
// underscore (CLAUDE_CODE_SKIP_AUTH); the prefix alone already guarantees the
// minimum length of 17.
bool is_skip_auth_switch(std::string_view name) {
  return name.starts_with("CLAUDE_CODE_SKIP_") && name.ends_with("_AUTH");
}

}  // namespace

bool is_provider_variable(std::string_view name) {
  const auto starts_name = [name](std::string_view prefix) { return name.starts_with(prefix); };
  return std::ranges::any_of(kProviderPrefixes, starts_name) ||
         std::ranges::find(kProviderNames, name) != kProviderNames.end() ||
         is_skip_auth_switch(name);
}

}  // namespace tarvox
