#include "storage/write_lock.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/child_process.h"
#include "support/fault_platform.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::FaultPlatform;
using testing::Op;
using testing::TempHome;

constexpr const char* kHeldElsewhere = "另一个导入操作正在进行，请稍后重试。";

unsigned mode_of(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 0777u;
}

class WriteLockTest : public ::testing::Test {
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

TEST_F(WriteLockTest, CreatesAPrivateDirectoryAndAnEmptyLockFileThatStays) {
  {
    const auto lock = acquire_write_lock(os, locations);
    ASSERT_TRUE(lock) << lock.error();
    EXPECT_EQ(mode_of(locations.app_dir), 0700u);
    EXPECT_EQ(mode_of(lock_file()), 0600u);
  }
  EXPECT_EQ(testing::read_file(lock_file()), "");
}

TEST_F(WriteLockTest, ASecondHandleInTheSameProcessIsRefusedUntilTheFirstCloses) {
  auto first = std::make_optional(acquire_write_lock(os, locations));
  ASSERT_TRUE(*first);
  const auto second = acquire_write_lock(os, locations);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), kHeldElsewhere);
  first.reset();
  EXPECT_TRUE(acquire_write_lock(os, locations));
}

TEST_F(WriteLockTest, LockedFileKeepsItsContent) {
  testing::write_file(lock_file(), "left by someone");
  ASSERT_TRUE(acquire_write_lock(os, locations));
  EXPECT_EQ(testing::read_file(lock_file()), "left by someone");
}

TEST_F(WriteLockTest, AppDirThatIsALinkIsRefused) {
  fs::create_directories(home.at("elsewhere"));
  fs::create_symlink(home.at("elsewhere"), locations.app_dir);
  const auto lock = acquire_write_lock(os, locations);
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error(), locations.app_dir + " 是符号链接，首版不会修改它。");
}

TEST_F(WriteLockTest, LockFileThatIsALinkIsRefusedAndNotFollowed) {
  fs::create_directories(locations.app_dir);
  fs::create_symlink(home.at("target"), lock_file());
  const auto lock = acquire_write_lock(os, locations);
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error(), lock_file() + " 是符号链接，首版不会修改它。");
  EXPECT_FALSE(fs::exists(home.at("target")));
}

TEST_F(WriteLockTest, AppDirThatCannotBeCreated) {
  testing::write_file(home.at("plain"), "x");
  locations.app_dir = home.at("plain/.tarvox-connect");
  const auto lock = acquire_write_lock(os, locations);
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error(), "无法创建 " + locations.app_dir + "。");
}

TEST_F(WriteLockTest, LockFileThatCannotBeOpened) {
  fs::create_directories(lock_file());  // a directory cannot be opened for writing
  const auto lock = acquire_write_lock(os, locations);
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error(), "无法创建配置锁。");
}

TEST_F(WriteLockTest, AnyFailedLockRequestMeansHeldElsewhere) {
  os.fail(Op::TryLock);
  const auto lock = acquire_write_lock(os, locations);
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error(), kHeldElsewhere);
}

TEST_F(WriteLockTest, AnotherProcessIsRefusedAtOnce) {
  const auto lock = acquire_write_lock(os, locations);
  ASSERT_TRUE(lock);
  ChildProcess holder = start_holder();
  EXPECT_EQ(holder.read_line(), kHeldElsewhere);
  const int status = holder.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST_F(WriteLockTest, AnotherProcessHoldsTheLockUntilItEndsNormally) {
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

TEST_F(WriteLockTest, AKilledProcessLeavesNoLockBehind) {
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
