#pragma once
// The fixture of tests that run the Windows programs under Wine. Without a
// Windows build they are skipped, saying how to make one, or fail when
// TARVOX_REQUIRE_WINDOWS=1 (as CI sets it). The programs keep their own folder
// in the profile folder of the prefix, one for every test of this kind: ctest
// runs these one at a time (RESOURCE_LOCK wine_profile), and each starts and
// ends without that folder.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/wine_build.h"

namespace tarvox::testing {

class WineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const WindowsBuild& windows() const { return *build_; }
  // The program's own folder inside the prefix, as a Linux path.
  std::string app_dir() const { return build_->profile_dir() + "/.tarvox-connect"; }

 private:
  std::optional<WindowsBuild> build_;
};

}  // namespace tarvox::testing
