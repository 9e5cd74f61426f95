// The version probe's process on POSIX: what the program is started with, and
// a program that does not end.

#include <signal.h>

#include <gtest/gtest.h>

#include <sstream>

#include "detect/version_probe.h"
#include "support/fault_platform.h"
#include "support/stub_program.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

using testing::Op;

class VersionProbeTest : public ::testing::Test {
 protected:
  pid_t recorded_pid() {
    pid_t pid = 0;
    std::istringstream(testing::read_file(home.at("pid")).value_or("")) >> pid;
    return pid;
  }

  testing::TempHome home;
  testing::FaultPlatform os{home.path()};
};

TEST_F(VersionProbeTest, TheProgramRunsWithOnlyTheVersionArgumentAndTheQuietVariable) {
  const std::string program = testing::write_script(
      home.at("codex"), "[ \"$#\" = 1 ] && [ \"$1\" = --version ] && "
                        "echo \"$CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC.0\"");
  EXPECT_EQ(probe_version(os, program), "1.0");
}

TEST_F(VersionProbeTest, AFailedPollKillsAndReapsAtOnce) {
  const std::string program = testing::write_script(
      home.at("claude"), "echo $$ > '" + home.at("pid") + "'\nexec /bin/sleep 10");
  // Polls fail only once the program has recorded itself.
  os.fail(Op::PollProgram, [this](const std::string&) { return recorded_pid() != 0; });
  EXPECT_EQ(probe_version(os, program), std::nullopt);
  EXPECT_LT(os.monotonic_now() - platform::MonotonicTime{}, kVersionProbeLimit);
  EXPECT_EQ(::kill(recorded_pid(), 0), -1) << "not reaped";
}

}  // namespace
}  // namespace tarvox
