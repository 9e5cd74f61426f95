#include "support/hook_platform.h"

namespace tarvox::testing {

platform::CreatedFile HookPlatform::create_exclusive(const std::string& path) {
  platform::CreatedFile created = FaultPlatform::create_exclusive(path);
  if (created.outcome == platform::CreateOutcome::Created && after_create) after_create(path);
  return created;
}

bool HookPlatform::replace_file(const std::string& from, const std::string& to) {
  const bool replaced = FaultPlatform::replace_file(from, to);
  if (replaced && after_replace) after_replace(to);
  return replaced;
}

platform::SwapOutcome HookPlatform::swap_file(const std::string& from, const std::string& to,
                                              const std::optional<std::string>& displaced) {
  if (before_swap) before_swap(to);
  const auto outcome = FaultPlatform::swap_file(from, to, displaced);
  if (outcome == platform::SwapOutcome::Swapped && after_replace) after_replace(to);
  return outcome;
}

}  // namespace tarvox::testing
