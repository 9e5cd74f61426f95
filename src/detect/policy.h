#pragma once
// Whether an organisation policy manages the Claude desktop application's
// inference provider, which makes a local import pointless.

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace tarvox {

inline constexpr std::string_view kClaudePolicySubkey = "SOFTWARE\\Policies\\Claude";

// The values of the policy key in one hive; none when the key cannot be opened.
using PolicySource = std::function<std::optional<std::vector<platform::RegistryValue>>(
    platform::RegistryHive)>;

// The machine hive first, then the user hive: the first hive whose key holds
// any string, expandable string or number value decides, by whether one of
// those is named "inferenceProvider" (ASCII letter case ignored). Later hives
// are not asked.
bool inference_provider_managed(const PolicySource& values_in);

}  // namespace tarvox
