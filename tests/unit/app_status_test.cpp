// The status's cleanup of temporary files beside the writers of the same
// process: it must never be the reason an import or restore is refused.

#include "app/app_status.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>

#include "app/import_config.h"
#include "app/restore_config.h"
#include "support/temp_home.h"

namespace tarvox::app {
namespace {

using namespace std::chrono_literals;

constexpr const char* kLockRefusal = "另一个导入操作正在进行，请稍后重试。";

// Once held, the first folder listing (the cleanup's, made with the write
// lock held) reports that it started and waits to be let go.
class HeldListingPlatform : public platform::SystemPlatform {
 public:
  std::optional<std::vector<std::string>> list_directory(const std::string& path) override {
    if (held_ && !listed_.exchange(true)) {
      listing_started_.set_value();
      release_.get_future().wait();
    }
    return platform::SystemPlatform::list_directory(path);
  }
  std::future<void> listing_started() { return listing_started_.get_future(); }
  void hold() { held_ = true; }
  void release() { release_.set_value(); }

 private:
  std::atomic<bool> held_ = false;
  std::atomic<bool> listed_ = false;
  std::promise<void> listing_started_;
  std::promise<void> release_;
};

class AppStatusCleanupTest : public ::testing::Test {
 protected:
  AppStatusCleanupTest() { std::filesystem::create_directories(home.locations().app_dir); }

  testing::TempHome home;
  HeldListingPlatform os;
  AppState state{home.locations(), os};
};

TEST_F(AppStatusCleanupTest, ARestoreStartedDuringTheCleanupWaitsForItInsteadOfBeingRefused) {
  os.hold();
  auto status = std::async(std::launch::async, [&] { return app_status(state); });
  os.listing_started().wait();
  auto restore = std::async(std::launch::async, [&] {
    return restore_config(state, RestoreArgs{.client = Client::Claude, .review_id = "r"});
  });
  // A refusal would come at once; a restore that waits for its turn is still
  // waiting when the cleanup goes on.
  (void)restore.wait_for(300ms);
  os.release();

  const Reply restored = restore.get();
  ASSERT_FALSE(restored);  // nothing to restore in this home
  EXPECT_NE(restored.error(), kLockRefusal);
  EXPECT_TRUE(status.get());
}

TEST_F(AppStatusCleanupTest, AnImportStartedDuringTheCleanupWaitsForItAndIsWritten) {
  ASSERT_TRUE(state.with_slot([&](DiscoverySlot& slot) {
    DiscoveryRecord& record = slot.emplace();
    record.id = "d-1";
    record.api_key = "sk-test-0000";
    record.base_url = "https://relay.example";
    record.models = {{"claude-sonnet-4-5", "claude-sonnet-4-5"}};
    record.client = Client::Claude;
    record.created = os.monotonic_now();
  }));
  os.hold();
  auto status = std::async(std::launch::async, [&] { return app_status(state); });
  os.listing_started().wait();
  auto import = std::async(std::launch::async, [&] {
    return import_config(state, SelectionInput{"d-1", {"claude-sonnet-4-5"}, "claude-sonnet-4-5"});
  });
  (void)import.wait_for(300ms);
  os.release();

  const Reply imported = import.get();
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(home.locations().claude_dir) / "settings.json"));
  EXPECT_TRUE(status.get());
}

TEST_F(AppStatusCleanupTest, StatusLeavesTheCleanupToAWriterOfThisProcess) {
  const auto turn = state.wait_for_write_turn();  // an import under way
  auto status = std::async(std::launch::async, [&] { return app_status(state); });
  ASSERT_EQ(status.wait_for(30s), std::future_status::ready) << "the status waited for the import";
  EXPECT_TRUE(status.get());
}

}  // namespace
}  // namespace tarvox::app
