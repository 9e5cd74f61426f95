#pragma once
// The fault platform plus a moment at which "another program" acts: right
// after a file has been replaced.

#include <functional>
#include <string>

#include "support/fault_platform.h"

namespace tarvox::testing {

class HookPlatform : public FaultPlatform {
 public:
  using FaultPlatform::FaultPlatform;

  std::function<void(const std::string& target)> after_replace;

  bool replace_file(const std::string& from, const std::string& to) override;
};

}  // namespace tarvox::testing
