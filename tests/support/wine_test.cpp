#include "support/wine_test.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "support/process.h"

namespace tarvox::testing {

void WineTest::SetUp() {
  build_ = WindowsBuild::find();
  if (!build_) {
    const char* required = std::getenv("TARVOX_REQUIRE_WINDOWS");
    if (required != nullptr && std::string_view(required) == "1") FAIL() << WindowsBuild::missing();
    GTEST_SKIP() << WindowsBuild::missing();
  }
  // A first run makes the prefix, which takes long: before any test reads
  // from a program with a limit on the wait.
  if (!std::filesystem::exists(build_->prefix() + "/system.reg")) {
    const Command ready = build_->command("cmd.exe", {"/c", "exit"});
    ASSERT_EQ(run_process(ready.argv, ready.environment, "").exit_code, 0);
  }
  // Checks for the program's own folder would pass unseen if it were elsewhere.
  ASSERT_TRUE(std::filesystem::is_directory(build_->profile_dir()))
      << "no profile folder at " << build_->profile_dir();
  std::filesystem::remove_all(app_dir());
}

void WineTest::TearDown() {
  if (build_) std::filesystem::remove_all(app_dir());
}

}  // namespace tarvox::testing
