// The write lock between two program instances on Windows: a byte-range lock
// that the system drops when its process ends.

#include <string>

#include "platform/platform.h"
#include "storage/write_lock.h"
#include "windows_test_support.h"

namespace tarvox {
namespace {

using testing::TempFolder;

constexpr const char* kHeldElsewhere = "另一个导入操作正在进行，请稍后重试。";

bool exists(const std::string& path) {
  return ::GetFileAttributesW(platform::to_utf16(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(WindowsLockTest, ALockHeldByAnotherProcessRefusesAtOnceAndIsFreeOnceItIsKilled) {
  const TempFolder folder;
  platform::SystemPlatform os;
  ConfigLocations locations;
  locations.app_dir = folder.at(L".tarvox-connect");
  const std::string holding = folder.at(L"holding");

  auto holder = os.start_program(testing::narrow(testing::helper_program(L"hold_write_lock")),
                                 {locations.app_dir, holding}, {});
  ASSERT_TRUE(holder);
  // The helper says it holds the lock by creating `holding`.
  for (int poll = 0; poll < 1500 && !exists(holding); ++poll) {
    ASSERT_EQ(holder->poll().state, platform::ChildProgram::State::Running);
    ::Sleep(20);
  }
  ASSERT_TRUE(exists(holding));

  const auto refused = acquire_write_lock(os, locations);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kHeldElsewhere);

  holder->kill_and_reap();
  // Windows drops the locks of an ended process "as resources allow", so the
  // next instance may have to ask more than once.
  auto lock = acquire_write_lock(os, locations);
  for (int attempt = 0; attempt < 100 && !lock; ++attempt) {
    ::Sleep(20);
    lock = acquire_write_lock(os, locations);
  }
  EXPECT_TRUE(lock) << lock.error();
  EXPECT_TRUE(exists(locations.app_dir + "\\write.lock"));
}

}  // namespace
}  // namespace tarvox
