#pragma once
// The fault platform plus moments at which "another program" acts: right
// after a new file was created, right before a client file is swapped in
// (after the last comparison), and right after a file has been replaced.

#include <functional>
#include <string>

#include "support/fault_platform.h"

namespace tarvox::testing {

class HookPlatform : public FaultPlatform {
 public:
  using FaultPlatform::FaultPlatform;

  std::function<void(const std::string& created)> after_create;
  std::function<void(const std::string& target)> before_swap;
  std::function<void(const std::string& target)> after_replace;

  platform::CreatedFile create_exclusive(const std::string& path) override;
  bool replace_file(const std::string& from, const std::string& to) override;
  platform::SwapOutcome swap_file(const std::string& from, const std::string& to,
                                  const std::optional<std::string>& displaced) override;
};

}  // namespace tarvox::testing
