// The organisation policy lives in the Windows registry; this system has none.

#include "platform/platform.h"

namespace tarvox::platform {

std::optional<std::vector<RegistryValue>> SystemPlatform::policy_values(RegistryHive,
                                                                       const std::string&) {
  return std::nullopt;
}

}  // namespace tarvox::platform
