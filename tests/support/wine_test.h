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
#include <vector>

#include "support/wine_build.h"

namespace tarvox::testing {

class WineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Entries for Wine itself that every command of the test carries (DISPLAY,
  // for a test of windows). A test that has some gets a Wine session of its
  // own: the first program of a session starts Wine's desktop, and every later
  // program draws through that desktop's display, or through none.
  virtual std::vector<std::string> wine_environment() const { return {}; }

  const WindowsBuild& windows() const { return *build_; }
  // `program` run under Wine as WindowsBuild::command runs it, with the
  // test's entries for Wine.
  Command wine(const std::string& program, const std::vector<std::string>& arguments,
               const WindowsVariables& variables = {}) const;
  // The program's own folder inside the prefix, as a Linux path.
  std::string app_dir() const { return build_->profile_dir() + "/.tarvox-connect"; }

 private:
  void start_session() const;

  std::optional<WindowsBuild> build_;
};

}  // namespace tarvox::testing
