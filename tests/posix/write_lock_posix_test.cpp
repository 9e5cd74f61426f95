// The write lock across POSIX processes, and the modes of what it creates.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "storage/write_lock.h"
#include "support/child_process.h"
#include "support/fault_platform.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::FaultPlatform;
using testing::TempHome;

constexpr const char* kHeldElsewhere = "另一个导入操作正在进行，请稍后重试。";

unsigned mode_of(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 0777u;
}

class WriteLockPosixTest : public ::testing::Test {
 protected:
  std::string lock_file() const { return write_lock_path(locations); }

  // Another program instance that takes the lock on the same app dir.
  ChildProcess start_holder() const {
    return ChildProcess(testing::helper_program("lock_holder"), {locations.app_dir});
  }

  TempHome home;
  ConfigLocations locations = home.locations();
  FaultPlatform os{home.path()};
};

TEST_F(WriteLockPosixTest, TheDirectoryAndTheLockFileArePrivate) {
  const auto lock = acquire_write_lock(os, locations);
  ASSERT_TRUE(lock) << lock.error();
  EXPECT_EQ(mode_of(locations.app_dir), 0700u);
  EXPECT_EQ(mode_of(lock_file()), 0600u);
}

TEST_F(WriteLockPosixTest, AnotherProcessIsRefusedAtOnce) {
  const auto lock = acquire_write_lock(os, locations);
  ASSERT_TRUE(lock);
  ChildProcess holder = start_holder();
  EXPECT_EQ(holder.read_line(), kHeldElsewhere);
  const int status = holder.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST_F(WriteLockPosixTest, AnotherProcessHoldsTheLockUntilItEndsNormally) {
  ChildProcess holder = start_holder();
  ASSERT_EQ(holder.read_line(), "locked");
  const auto refused = acquire_write_lock(os, locations);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kHeldElsewhere);

  holder.close_stdin();
  const int status = holder.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::exists(lock_file()));
  EXPECT_TRUE(acquire_write_lock(os, locations));
}

TEST_F(WriteLockPosixTest, AKilledProcessLeavesNoLockBehind) {
  ChildProcess holder = start_holder();
  ASSERT_EQ(holder.read_line(), "locked");
  ASSERT_FALSE(acquire_write_lock(os, locations));

  holder.kill(SIGKILL);
  const int status = holder.wait();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(fs::exists(lock_file()));
  EXPECT_TRUE(acquire_write_lock(os, locations));
}

}  // namespace
}  // namespace tarvox
