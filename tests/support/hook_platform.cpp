#include "support/hook_platform.h"

namespace tarvox::testing {

bool HookPlatform::replace_file(const std::string& from, const std::string& to) {
  const bool replaced = FaultPlatform::replace_file(from, to);
  if (replaced && after_replace) after_replace(to);
  return replaced;
}

}  // namespace tarvox::testing
