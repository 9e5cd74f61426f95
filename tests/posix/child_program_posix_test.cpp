// The POSIX way of starting a client program: what the child inherits, how its
// output is collected, and that it is always reaped.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "platform/platform.h"
#include "support/stub_program.h"
#include "support/temp_home.h"

namespace tarvox::platform {
namespace {

using namespace std::chrono_literals;

class ChildProgramTest : public ::testing::Test {
 protected:
  std::unique_ptr<ChildProgram> start(const std::string& body,
                                      const std::vector<std::string>& extra = {}) {
    const std::string script = testing::write_script(home.at("script"), body);
    auto child = os.start_program(script, {"--version"}, extra);
    EXPECT_NE(child, nullptr);
    return child;
  }

  // Waits as long as it takes: a child that never ends hangs the test.
  static ChildProgram::Poll wait_for_exit(ChildProgram& child) {
    for (;;) {
      const ChildProgram::Poll poll = child.poll();
      if (poll.state != ChildProgram::State::Running) return poll;
      std::this_thread::sleep_for(5ms);
    }
  }

  static std::optional<std::string> output_after_exit(ChildProgram& child,
                                                      std::size_t limit = 8192) {
    const auto poll = wait_for_exit(child);
    EXPECT_EQ(poll.state, ChildProgram::State::Exited);
    return child.read_output(limit);
  }

  // Whether the process is gone or only a zombie of someone else (after a
  // kill, the grandchild belongs to init, which reaps it in its own time).
  static bool ended(pid_t pid) {
    for (int attempt = 0; attempt < 500; ++attempt) {
      if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
      const auto stat = testing::read_file("/proc/" + std::to_string(pid) + "/stat");
      if (stat && stat->find(") Z ") != std::string::npos) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  testing::TempHome home;
  SystemPlatform os;
};

TEST_F(ChildProgramTest, StandardOutputIsCapturedInputAndErrorAreTheNullDevice) {
  auto child = start(
      "echo \"$1\"\n"
      "/bin/readlink /proc/$$/fd/0 /proc/$$/fd/2\n"
      "echo lost >&2\n"
      "/bin/cat");
  EXPECT_EQ(output_after_exit(*child), "--version\n/dev/null\n/dev/null\n");
}

TEST_F(ChildProgramTest, NoOtherDescriptorReachesTheChild) {
  const int inheritable = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(inheritable, 0);
  const std::string fd = std::to_string(inheritable);
  auto child = start("[ -e /proc/$$/fd/" + fd + " ] && echo leaked || echo closed");
  EXPECT_EQ(output_after_exit(*child), "closed\n");
  ::close(inheritable);
}

TEST_F(ChildProgramTest, EnvironmentIsOursWithTheExtraEntriesReplacingInheritedOnes) {
  ::setenv("TARVOX_CHILD_KEPT", "kept", 1);
  ::setenv("TARVOX_CHILD_REPLACED", "old", 1);
  auto child = start("/usr/bin/env | /bin/grep '^TARVOX_CHILD_' | /usr/bin/sort",
                     {"TARVOX_CHILD_REPLACED=new", "TARVOX_CHILD_ADDED=1"});
  EXPECT_EQ(output_after_exit(*child),
            "TARVOX_CHILD_ADDED=1\nTARVOX_CHILD_KEPT=kept\nTARVOX_CHILD_REPLACED=new\n");
  ::unsetenv("TARVOX_CHILD_KEPT");
  ::unsetenv("TARVOX_CHILD_REPLACED");
}

TEST_F(ChildProgramTest, OutputAboveTheLimitIsRefused) {
  const std::string body = "/usr/bin/head -c 100 /dev/zero";
  auto exact = start(body);
  EXPECT_EQ(output_after_exit(*exact, 100), std::string(100, '\0'));
  auto over = start(body);
  EXPECT_EQ(output_after_exit(*over, 99), std::nullopt);
}

TEST_F(ChildProgramTest, ExitCodeIsReported) {
  auto child = start("exit 3");
  const auto poll = wait_for_exit(*child);
  EXPECT_EQ(poll.state, ChildProgram::State::Exited);
  EXPECT_EQ(poll.exit_code, 3);
}

TEST_F(ChildProgramTest, AProgramThatCannotRunIsNotStarted) {
  testing::write_file(home.at("not-a-program"), "plain text");
  EXPECT_EQ(os.start_program(home.at("not-a-program"), {}, {}), nullptr);
  EXPECT_EQ(os.start_program(home.at("missing"), {}, {}), nullptr);
}

TEST_F(ChildProgramTest, OutputEndsWhenTheProgramExitsEvenIfWhatItStartedHoldsThePipe) {
  auto child = start("( /bin/sleep 3; echo late ) &\necho 1.2.3");
  EXPECT_EQ(output_after_exit(*child), "1.2.3\n");
}

TEST_F(ChildProgramTest, KillEndsTheProgramAndWhatItStartedAndReapsIt) {
  auto child = start("echo $$ > '" + home.at("pids") + "'\n" +
                     "/bin/sleep 100 &\necho $! >> '" + home.at("pids") + "'\nwait");
  std::vector<pid_t> pids;
  while (pids.size() < 2) {
    pids.clear();
    std::istringstream lines(testing::read_file(home.at("pids")).value_or(""));
    for (pid_t pid = 0; lines >> pid;) pids.push_back(pid);
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(child->poll().state, ChildProgram::State::Running);
  child->kill_and_reap();
  EXPECT_EQ(child->poll().state, ChildProgram::State::Exited);
  EXPECT_NE(child->poll().exit_code, 0);
  // Reaped: not even a zombie of ours is left.
  EXPECT_EQ(::kill(pids[0], 0), -1);
  EXPECT_TRUE(ended(pids[1]));
}

TEST_F(ChildProgramTest, DroppingARunningProgramKillsAndReapsIt) {
  pid_t pid = 0;
  {
    auto child = start("echo $$ > '" + home.at("pid") + "'\nexec /bin/sleep 100");
    while (pid == 0) {
      std::istringstream(testing::read_file(home.at("pid")).value_or("")) >> pid;
      std::this_thread::sleep_for(5ms);
    }
  }
  EXPECT_EQ(::kill(pid, 0), -1);
}

}  // namespace
}  // namespace tarvox::platform
