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
  ASSERT_NO_FATAL_FAILURE(start_session());
  // Checks for the program's own folder would pass unseen if it were elsewhere.
  ASSERT_TRUE(std::filesystem::is_directory(build_->profile_dir()))
      << "no profile folder at " << build_->profile_dir();
  std::filesystem::remove_all(app_dir());
}

void WineTest::TearDown() {
  if (build_) std::filesystem::remove_all(app_dir());
}

Command WineTest::wine(const std::string& program, const std::vector<std::string>& arguments,
                       const WindowsVariables& variables) const {
  return build_->command(program, arguments, variables, wine_environment());
}

// The first program of a Wine session also starts Wine's services, which live
// until the session ends and keep that program's output open: a test that
// reads a program's output to the end would wait for them. Started here,
// writing nowhere, they hold none of the test's pipes (and the first run of
// all makes the prefix).
void WineTest::start_session() const {
  if (!wine_environment().empty()) {
    const ProcessOutput ended =
        run_process({"/usr/lib/wine/wineserver", "-w"}, {"WINEPREFIX=" + build_->prefix()}, "");
    ASSERT_EQ(ended.exit_code, 0) << ended.err;
  }
  const Command first = wine("cmd.exe", {"/c", "exit"});
  std::vector<std::string> quiet = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/null 2>&1"};
  quiet.insert(quiet.end(), first.argv.begin(), first.argv.end());
  ASSERT_EQ(run_process(quiet, first.environment, "").exit_code, 0);
}

}  // namespace tarvox::testing
