// Our temporary files: names no other program uses, and the ones a crash left
// removed when the write lock is taken (by an import, a restore, or the status
// while no write is under way), only when they are ours, regular files, from
// before the lock, and not reached through a link.

#include "storage/temporary_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/app_status.h"
#include "platform/paths.h"
#include "storage/write_lock.h"
#include "support/disk_fixtures.h"
#include "support/fault_platform.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

namespace fs = std::filesystem;
using testing::FaultPlatform;
using testing::TempHome;

constexpr const char* kOurs = ".tarvox-a1B2c3.tmp";
// The fault platform's clock stands at 1,700,000,000 s; these lie before and
// after it.
constexpr std::int64_t kBeforeTheLock = 1'600'000'000;
constexpr std::int64_t kAfterTheLock = 1'800'000'000;

class StaleTemporaries : public ::testing::Test {
 protected:
  // A file in `folder` written at `seconds`.
  std::string put(const std::string& folder, const std::string& name, std::int64_t seconds) {
    const std::string path = platform::join(folder, name);
    testing::write_file(path, "sk-left-behind");
    EXPECT_TRUE(testing::set_modified(path, seconds));
    return path;
  }
  static bool exists(const std::string& path) {
    return fs::exists(fs::symlink_status(testing::native_path(path)));
  }

  TempHome home;
  ConfigLocations locations = home.locations();
  FaultPlatform os{home.path()};
};

// Ours and nobody else's: other programs (Rust's tempfile among them) name
// their temporary files ".tmp" and six letters.
TEST(TemporaryNames, AreRecognisedAsOursOnly) {
  FaultPlatform os;
  EXPECT_TRUE(is_temporary_name(temporary_name(os)));
  EXPECT_TRUE(is_temporary_name(".tarvox-aZ09bY.tmp"));
  for (const char* other : {".tmpaZ09bY", ".tarvox-aZ09b.tmp", ".tarvox-aZ09bYc.tmp",
                            ".tarvox-aZ-9bY.tmp", "tarvox-aZ09bY.tmp", ".tarvox-aZ09bY.tm"}) {
    EXPECT_FALSE(is_temporary_name(other)) << other;
  }
}

TEST_F(StaleTemporaries, OursFromBeforeTheLockGoInEveryFolderWeWrite) {
  const std::vector<std::string> folders = {
      locations.app_dir, recovery_dir(locations), locations.claude_dir, locations.codex_dir,
      locations.claude_3p_dir, *platform::parent(locations.vscode_settings_file)};
  std::vector<std::string> stale;
  for (const std::string& folder : folders) stale.push_back(put(folder, kOurs, kBeforeTheLock));
  const std::vector<std::string> kept = {
      put(locations.claude_dir, ".tarvox-a1B2c4.tmp", kAfterTheLock),  // a writer of now
      put(locations.codex_dir, ".tmpa1B2c3", kBeforeTheLock),          // another program's
      put(locations.codex_dir, ".tarvox-a1B2.tmp", kBeforeTheLock),
      put(locations.codex_dir, "config.toml", kBeforeTheLock),
      put(home.path(), kOurs, kBeforeTheLock),  // not a folder we write
  };
  const std::string directory = platform::join(locations.claude_dir, ".tarvox-dir000.tmp");
  fs::create_directories(testing::native_path(directory));

  ASSERT_TRUE(acquire_write_lock(os, locations));
  for (const std::string& path : stale) EXPECT_FALSE(exists(path)) << path;
  for (const std::string& path : kept) EXPECT_TRUE(exists(path)) << path;
  EXPECT_TRUE(exists(directory));
}

TEST_F(StaleTemporaries, LinksAreNeitherFollowedNorRemoved) {
  const std::string elsewhere = home.at("elsewhere");
  const std::string target = put(elsewhere, kOurs, kBeforeTheLock);
  fs::create_directories(testing::native_path(locations.claude_dir));
  const std::string link = platform::join(locations.claude_dir, ".tarvox-zzzzzz.tmp");
  TARVOX_SYMLINK_OR_SKIP(target, link);
  TARVOX_SYMLINK_OR_SKIP(elsewhere, locations.codex_dir);

  ASSERT_TRUE(acquire_write_lock(os, locations));
  EXPECT_TRUE(exists(link));
  EXPECT_TRUE(exists(target));
}

TEST_F(StaleTemporaries, StatusClearsThemOnlyWhenNoWriteIsUnderWay) {
  const std::string stale = put(locations.claude_dir, kOurs, kBeforeTheLock);
  app::AppState state(locations, os);
  fs::create_directories(testing::native_path(locations.app_dir));
  {
    const auto held = acquire_write_lock(os, locations);
    ASSERT_TRUE(held);
    const std::string during = put(locations.codex_dir, kOurs, kBeforeTheLock);
    ASSERT_TRUE(app::app_status(state));
    EXPECT_TRUE(exists(during));
  }
  ASSERT_TRUE(app::app_status(state));
  EXPECT_FALSE(exists(stale));
}

TEST_F(StaleTemporaries, StatusMakesNoFolderOfOurs) {
  const std::string stale = put(locations.claude_dir, kOurs, kBeforeTheLock);
  app::AppState state(locations, os);
  ASSERT_TRUE(app::app_status(state));
  EXPECT_FALSE(exists(locations.app_dir));
  EXPECT_TRUE(exists(stale));
}

}  // namespace
}  // namespace tarvox
