// The guarded file operations where POSIX gives them their meaning: file
// modes, named pipes and device nodes.

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/guarded_io.h"
#include "support/fault_platform.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

using testing::FaultPlatform;
using testing::list_dir;
using testing::TempHome;
using testing::write_file;

unsigned mode_of(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 0777u;
}

std::string unreadable_message(const std::string& path) {
  return "无法读取 " + path + "，请检查文件权限与 UTF-8 编码。";
}

// A read that blocks would hang the whole suite: the alarm ends it instead.
class HangGuard {
 public:
  HangGuard() { ::alarm(10); }
  ~HangGuard() { ::alarm(0); }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;
};

class GuardedIoPosixTest : public ::testing::Test {
 protected:
  std::string at(const std::string& relative) const { return home.at(relative); }

  TempHome home;
  FaultPlatform os{home.path()};
};

TEST_F(GuardedIoPosixTest, NamedPipeWithoutAWriterIsUnreadable) {
  const HangGuard guard;
  const std::string path = at("settings.json");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const auto text = read_config(os, path);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), unreadable_message(path));
}

TEST_F(GuardedIoPosixTest, DeviceIsNotReadAsAFile) {
  const std::string path = at("settings.json");
  if (::mknod(path.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) != 0) {
    GTEST_SKIP() << "creating a device node needs privileges this run does not have";
  }
  const auto text = read_config(os, path);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), unreadable_message(path));
}

TEST_F(GuardedIoPosixTest, WrittenFilesAndCreatedDirectoriesArePrivate) {
  const std::string path = at("a/b/c/settings.json");
  ASSERT_TRUE(write_config(os, path, "{\"k\": 1}\n"));
  for (const char* directory : {"a", "a/b", "a/b/c"}) {
    EXPECT_EQ(mode_of(at(directory)), 0700u) << directory;
  }
  EXPECT_EQ(mode_of(path), 0600u);
}

TEST_F(GuardedIoPosixTest, AReplacedTargetBecomesPrivate) {
  const std::string path = at("settings.json");
  write_file(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  ASSERT_TRUE(write_config(os, path, "new"));
  EXPECT_EQ(mode_of(path), 0600u);
}

TEST_F(GuardedIoPosixTest, ReadOnlyTargetIsNotReplaced) {
  const std::string path = at("settings.json");
  write_file(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  const auto written = write_config(os, path, "new");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "无法替换 " + path + "，请关闭占用文件的程序后重试。");
  EXPECT_EQ(testing::read_file(path), "old");
  EXPECT_EQ(mode_of(path), 0444u);
  EXPECT_EQ(list_dir(home.path()), std::vector<std::string>{"settings.json"});
}

}  // namespace
}  // namespace tarvox
