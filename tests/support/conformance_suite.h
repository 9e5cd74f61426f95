#pragma once
// The public conformance suites (toml-test, wpt-url) are data kept outside the
// repository. A clone without them still has to pass its tests, so a missing
// suite skips its tests and says how to point at the data; CI sets
// TARVOX_REQUIRE_CONFORMANCE=1 so that a missing suite fails there instead.

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace tarvox::testing {

class ConformanceSuiteTest : public ::testing::Test {
 protected:
  // `suite`: the suite's folder name under the conformance data folder.
  explicit ConformanceSuiteTest(std::string suite) : suite_(std::move(suite)) {}

  void SetUp() override;

  // The suite's folder, ending in "/".
  const std::string& suite_dir() const { return suite_dir_; }

 private:
  std::string suite_;
  std::string suite_dir_;
};

}  // namespace tarvox::testing
