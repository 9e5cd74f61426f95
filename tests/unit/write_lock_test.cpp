#include "storage/write_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/disk_fixtures.h"
#include "support/fault_platform.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

namespace fs = std::filesystem;
using testing::FaultPlatform;
using testing::Op;
using testing::TempHome;

constexpr const char* kHeldElsewhere = "另一个导入操作正在进行，请稍后重试。";

class WriteLockTest : public ::testing::Test {
 protected:
  std::string lock_file() const { return write_lock_path(locations); }

  TempHome home;
  ConfigLocations locations = home.locations();
  FaultPlatform os{home.path()};
};

TEST_F(WriteLockTest, CreatesTheDirectoryAndAnEmptyLockFileThatStays) {
  {
    const auto lock = acquire_write_lock(os, locations);
    ASSERT_TRUE(lock) << lock.error();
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
  fs::create_directories(testing::native_path(home.at("elsewhere")));
  TARVOX_SYMLINK_OR_SKIP(home.at("elsewhere"), locations.app_dir);
  const auto lock = acquire_write_lock(os, locations);
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error(), locations.app_dir + " 是符号链接，首版不会修改它。");
}

TEST_F(WriteLockTest, LockFileThatIsALinkIsRefusedAndNotFollowed) {
  fs::create_directories(testing::native_path(locations.app_dir));
  TARVOX_SYMLINK_OR_SKIP(home.at("target"), lock_file());
  const auto lock = acquire_write_lock(os, locations);
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error(), lock_file() + " 是符号链接，首版不会修改它。");
  EXPECT_FALSE(fs::exists(testing::native_path(home.at("target"))));
}

TEST_F(WriteLockTest, AppDirThatCannotBeCreated) {
  testing::write_file(home.at("plain"), "x");
  locations.app_dir = home.at("plain/.tarvox-connect");
  const auto lock = acquire_write_lock(os, locations);
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error(), "无法创建 " + locations.app_dir + "。");
}

TEST_F(WriteLockTest, LockFileThatCannotBeOpened) {
  // A directory cannot be opened for writing.
  fs::create_directories(testing::native_path(lock_file()));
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

}  // namespace
}  // namespace tarvox
