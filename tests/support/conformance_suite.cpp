#include "support/conformance_suite.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace tarvox::testing {
namespace {

// TARVOX_CONFORMANCE_DIR when set, else the shared data beside the project.
std::string conformance_root() {
  const char* chosen = std::getenv("TARVOX_CONFORMANCE_DIR");
  return chosen && *chosen ? chosen : TARVOX_DEFAULT_CONFORMANCE_DIR;
}

bool conformance_required() {
  const char* flag = std::getenv("TARVOX_REQUIRE_CONFORMANCE");
  return flag && std::string_view(flag) == "1";
}

}  // namespace

void ConformanceSuiteTest::SetUp() {
  const std::string root = conformance_root();
  suite_dir_ = root + "/" + suite_ + "/";
  if (std::filesystem::is_directory(suite_dir_)) return;
  const std::string missing = "conformance suite " + suite_ + " not found under " + root;
  if (conformance_required()) {
    FAIL() << missing << " (TARVOX_REQUIRE_CONFORMANCE=1 requires it)";
  }
  GTEST_SKIP() << missing << ": skipped. Set TARVOX_CONFORMANCE_DIR to the folder that holds "
               << suite_ << "/ to run it.";
}

}  // namespace tarvox::testing
