#include "restore/restore_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/restore_config.h"
#include "app/restore_records.h"
#include "platform/paths.h"
#include "restore/restore_preview.h"
#include "storage/record.h"
#include "storage/write_lock.h"
#include "support/json_text.h"
#include "support/restore_home.h"

namespace tarvox::restore {
namespace {

using testing::Op;
using testing::RestoreHome;

constexpr const char* kStaleReview = "备份或当前配置已经变化，请刷新预览后再恢复。";
constexpr const char* kModifiedSinceImport = "导入后的配置有新改动。请确认备份当前配置后再恢复。";
constexpr const char* kChangedSincePreview = "当前配置又发生变化，请关闭对应客户端并刷新预览。";
constexpr const char* kNoBackup = "没有可恢复的配置备份。";
constexpr const char* kCopyTooLarge = "当前配置备份超过大小限制，未执行恢复。";
// FaultPlatform's wall clock, as the recovery copy's name and content give it.
constexpr std::int64_t kClockSeconds = 1'700'000'000;
const std::string kCodexCopy = "codex-1700000000000000000.json";

using namespace testing::codex_fixture;
using testing::import_codex;

std::string review_id(RestoreHome& home, Client client) {
  return preview_restore(home.os, home.locations, client).value().review_id;
}

// A restore of what a fresh preview shows.
Result<RestoreResult> restore(RestoreHome& home, Client client = Client::Codex,
                              bool overwrite = false) {
  return restore_client(home.os, home.locations, client, review_id(home, client), overwrite);
}

bool codex_files_as_imported(const RestoreHome& home) {
  return home.on_disk(FileKind::CodexCatalog) == kCatalogAfter &&
         home.on_disk(FileKind::CodexAuth) == kAuthAfter &&
         home.on_disk(FileKind::CodexConfig) == kConfigAfter;
}

bool codex_files_as_before(const RestoreHome& home) {
  return !home.on_disk(FileKind::CodexCatalog) &&
         home.on_disk(FileKind::CodexAuth) == kAuthBefore &&
         home.on_disk(FileKind::CodexConfig) == kConfigBefore;
}

bool record_exists(const RestoreHome& home, Client client, RecordKind kind) {
  return std::filesystem::exists(testing::native_path(record_path(home.locations, client, kind)));
}

std::string copy_path(const RestoreHome& home, const std::string& name) {
  return platform::join(recovery_dir(home.locations), name);
}

json::Value copy_files(const RestoreHome& home, const std::string& name) {
  return json::parse(testing::read_file(copy_path(home, name)).value()).value()["files"];
}

bool recovery_dir_exists(const RestoreHome& home) {
  return std::filesystem::exists(testing::native_path(recovery_dir(home.locations)));
}

TEST(RestoreClient, PutsEveryFileBackByteForByteAndKeepsACopyOfWhatItReplaced) {
  RestoreHome home;
  import_codex(home);
  const std::string reviewed = review_id(home, Client::Codex);
  const auto result = restore_client(home.os, home.locations, Client::Codex, reviewed, false);
  ASSERT_TRUE(result) << result.error();

  EXPECT_TRUE(codex_files_as_before(home));
  EXPECT_FALSE(record_exists(home, Client::Codex, RecordKind::Backup));
  EXPECT_EQ(json::write_compact(app::to_json(*result)),
            R"({"client":"codex","restoredFiles":3,"safetyBackupPath":)" +
                testing::json_quoted(copy_path(home, kCodexCopy)) + R"(,"wasPending":false})");

  const RecoveryCopy expected{
      "codex",
      kClockSeconds,
      {{FileKind::CodexCatalog, home.path(FileKind::CodexCatalog), kCatalogAfter},
       {FileKind::CodexAuth, home.path(FileKind::CodexAuth), kAuthAfter},
       {FileKind::CodexConfig, home.path(FileKind::CodexConfig), kConfigAfter}}};
  EXPECT_TRUE(testing::read_file(copy_path(home, kCodexCopy)) == serialize_recovery_copy(expected));

  // The same review id again: the record is gone and nothing more happens.
  const auto again = restore_client(home.os, home.locations, Client::Codex, reviewed, false);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), kNoBackup);
  EXPECT_EQ(home.recovery_files(), std::vector<std::string>{kCodexCopy});
}

TEST(RestoreClient, AStaleReviewIdChangesNothing) {
  RestoreHome home;
  import_codex(home);
  const std::string seen = review_id(home, Client::Codex);
  home.put(FileKind::CodexConfig, "model = \"edited\"\n");

  const auto result = restore_client(home.os, home.locations, Client::Codex, seen, true);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kStaleReview);
  EXPECT_EQ(home.on_disk(FileKind::CodexConfig), "model = \"edited\"\n");
  EXPECT_TRUE(record_exists(home, Client::Codex, RecordKind::Backup));
  EXPECT_FALSE(recovery_dir_exists(home));
}

TEST(RestoreClient, FilesEditedAfterTheImportAreOverwrittenOnlyWhenConfirmed) {
  RestoreHome home;
  import_codex(home);
  home.put(FileKind::CodexConfig, "model = \"edited\"\n");

  const auto refused = restore(home, Client::Codex, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kModifiedSinceImport);
  EXPECT_FALSE(recovery_dir_exists(home));

  const auto confirmed = restore(home, Client::Codex, true);
  ASSERT_TRUE(confirmed) << confirmed.error();
  EXPECT_TRUE(codex_files_as_before(home));
  EXPECT_EQ(copy_files(home, kCodexCopy)[2]["contents"], "model = \"edited\"\n");
}

TEST(RestoreClient, AFileDeletedWhileTheCopyIsWrittenStopsBeforeAnyClientFileChanges) {
  RestoreHome home;
  import_codex(home);
  home.os.after_replace = [&home](const std::string& target) {
    if (target.starts_with(recovery_dir(home.locations))) home.remove(FileKind::CodexAuth);
  };
  const auto result = restore(home);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kChangedSincePreview);
  EXPECT_EQ(home.recovery_files(), std::vector<std::string>{kCodexCopy});
  EXPECT_EQ(home.on_disk(FileKind::CodexConfig), kConfigAfter);
  EXPECT_EQ(home.on_disk(FileKind::CodexCatalog), kCatalogAfter);
  EXPECT_TRUE(record_exists(home, Client::Codex, RecordKind::Backup));
}

TEST(RestoreClient, ARecoveryCopyThatCannotBeWrittenStopsTheRestore) {
  RestoreHome home;
  import_codex(home);
  home.os.fail(Op::ReplaceFile, testing::path_contains(platform::join(recovery_dir(home.locations), "")));
  const auto result = restore(home);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            "无法替换 " + copy_path(home, kCodexCopy) + "，请关闭占用文件的程序后重试。");
  EXPECT_TRUE(home.recovery_files().empty());
  EXPECT_TRUE(codex_files_as_imported(home));
}

TEST(RestoreClient, ARecoveryCopyOverTheSizeLimitStopsTheRestore) {
  RestoreHome home;
  import_codex(home);
  // Two edited files of 4.5 MB each: each fits the limit, their copy does not.
  const std::string large(4'500'000, 'x');
  home.put(FileKind::CodexConfig, large);
  home.put(FileKind::CodexCatalog, large);
  const auto result = restore(home, Client::Codex, true);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kCopyTooLarge);
  EXPECT_FALSE(recovery_dir_exists(home));
  EXPECT_TRUE(home.on_disk(FileKind::CodexConfig) == large);
}

TEST(RestoreClient, AnotherHolderOfTheWriteLockStopsTheRestore) {
  RestoreHome home;
  import_codex(home);
  const std::string reviewed = review_id(home, Client::Codex);
  const auto held = acquire_write_lock(home.os, home.locations);
  ASSERT_TRUE(held);
  const auto result = restore_client(home.os, home.locations, Client::Codex, reviewed, false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "另一个导入操作正在进行，请稍后重试。");
  EXPECT_TRUE(codex_files_as_imported(home));
}

struct ApplyFaultCase {
  const char* name;
  std::function<void(RestoreHome&)> arrange;
  std::function<std::string(const RestoreHome&)> message;
};

// `act` runs each time the file of `kind` has just been replaced.
void when_replaced(RestoreHome& home, FileKind kind, std::function<void()> act) {
  home.os.after_replace = [&home, kind, act = std::move(act)](const std::string& target) {
    if (target == home.path(kind)) act();
  };
}

std::function<std::string(const RestoreHome&)> fixed(const char* text) {
  return [text](const RestoreHome&) { return std::string(text); };
}

TEST(RestoreClient, AFailureWhilePuttingFilesBackNamesTheRecoveryCopy) {
  // The files are put back in reverse record order: config, auth, catalog.
  const std::vector<ApplyFaultCase> cases = {
      {"another program writes a file not yet restored",
       [](RestoreHome& home) {
         when_replaced(home, FileKind::CodexConfig,
                       [&home] { home.put(FileKind::CodexAuth, "{}"); });
       },
       fixed("恢复过程中检测到其他程序写入，操作已停止。")},
      {"a created file cannot be deleted",
       [](RestoreHome& home) {
         home.os.fail(Op::RemoveFile, testing::path_ends_with("tarvox-models.json"));
       },
       fixed("无法撤回新建的配置文件。")},
      {"a file cannot be written",
       [](RestoreHome& home) {
         home.os.fail(Op::SwapFile, testing::path_ends_with("auth.json"));
       },
       [](const RestoreHome& home) {
         return "无法替换 " + home.path(FileKind::CodexAuth) + "，请关闭占用文件的程序后重试。";
       }},
      {"a file cannot be read again",
       [](RestoreHome& home) {
         // Reads of the auth file: preview, recheck, then the restore's own.
         home.os.fail(Op::ReadFile, testing::nth_call(3, testing::path_ends_with("auth.json")));
       },
       [](const RestoreHome& home) {
         return "无法读取 " + home.path(FileKind::CodexAuth) + "，请检查文件权限与 UTF-8 编码。";
       }},
      {"a restored file changes before the check",
       [](RestoreHome& home) {
         when_replaced(home, FileKind::CodexAuth,
                       [&home] { home.put(FileKind::CodexConfig, "x"); });
       },
       fixed("恢复后的配置核对失败，请关闭客户端后重试。")},
      {"the record cannot be deleted",
       [](RestoreHome& home) {
         home.os.fail(Op::RemoveFile, testing::path_ends_with("codex.backup.json"));
       },
       fixed("原配置已写回，但恢复记录未清理，请刷新后重试。")},
      {"the record changes during the restore",
       [](RestoreHome& home) {
         when_replaced(home, FileKind::CodexConfig, [&home] {
           const std::string record =
               record_path(home.locations, Client::Codex, RecordKind::Backup);
           testing::write_file(record, testing::read_file(record).value() + "\n");
         });
       },
       fixed("恢复记录发生变化，请刷新状态。")},
  };
  for (const ApplyFaultCase& test : cases) {
    SCOPED_TRACE(test.name);
    RestoreHome home;
    import_codex(home);
    const std::string reviewed = review_id(home, Client::Codex);
    test.arrange(home);

    const auto result = restore_client(home.os, home.locations, Client::Codex, reviewed, false);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              test.message(home) + " 恢复前的配置已保留在 " + copy_path(home, kCodexCopy) + "。");
    EXPECT_TRUE(record_exists(home, Client::Codex, RecordKind::Backup));
    // The copy holds the files as the restore found them.
    EXPECT_EQ(copy_files(home, kCodexCopy)[0]["contents"], kCatalogAfter);
  }
}

TEST(RestoreClient, APendingRestoreLeavesTheBackupForASecondRestoreFurtherBack) {
  RestoreHome home;
  home.put(FileKind::ClaudeSettings, "{\"v\":1}");
  ASSERT_TRUE(home.import(Client::Claude, {{FileKind::ClaudeSettings, "{\"v\":1}", "{\"v\":2}"}}));
  home.interrupt_import(Client::Claude, {{FileKind::ClaudeSettings, "{\"v\":2}", "{\"v\":3}"}});
  // The crash came after the interrupted import had written its text.
  home.put(FileKind::ClaudeSettings, "{\"v\":3}");

  const auto from_pending = restore(home, Client::Claude);
  ASSERT_TRUE(from_pending) << from_pending.error();
  EXPECT_TRUE(from_pending->was_pending);
  EXPECT_EQ(home.on_disk(FileKind::ClaudeSettings), "{\"v\":2}");
  EXPECT_FALSE(record_exists(home, Client::Claude, RecordKind::Pending));
  EXPECT_TRUE(record_exists(home, Client::Claude, RecordKind::Backup));

  const auto from_backup = restore(home, Client::Claude);
  ASSERT_TRUE(from_backup) << from_backup.error();
  EXPECT_FALSE(from_backup->was_pending);
  EXPECT_EQ(home.on_disk(FileKind::ClaudeSettings), "{\"v\":1}");
  EXPECT_FALSE(record_exists(home, Client::Claude, RecordKind::Backup));

  // The clock stood still between the two: the second copy takes the next
  // number instead of replacing the first.
  const std::vector<std::string> copies = {"claude-1700000000000000000.json",
                                           "claude-1700000000000000001.json"};
  EXPECT_EQ(home.recovery_files(), copies);
  EXPECT_EQ(copy_files(home, copies[0])[0]["contents"], "{\"v\":3}");
  EXPECT_EQ(copy_files(home, copies[1])[0]["contents"], "{\"v\":2}");
}

TEST(RestoreClient, CodexDesktopRestoresAsCodex) {
  RestoreHome home;
  import_codex(home, Client::CodexDesktop);
  const auto result = restore(home, Client::CodexDesktop);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->client, Client::Codex);
  EXPECT_EQ(result->restored_files, 3U);
  EXPECT_EQ(home.recovery_files(), std::vector<std::string>{kCodexCopy});
  EXPECT_TRUE(codex_files_as_before(home));
}

TEST(RestoreConfigCommand, RunsInsideTheBusyGateAndEmptiesTheDiscoveryOnlyOnSuccess) {
  RestoreHome home;
  import_codex(home);
  app::AppState state(home.locations, home.os);
  ASSERT_TRUE(state.with_slot([](app::DiscoverySlot& slot) { slot.emplace().id = "d-1"; }));
  const auto slot_filled = [&state] {
    return state.with_slot([](app::DiscoverySlot& slot) { return slot.has_value(); }).value();
  };
  const app::RestoreArgs args{Client::CodexDesktop, review_id(home, Client::Codex), false};

  {
    const auto busy = state.acquire_busy();
    ASSERT_TRUE(busy);
    const auto refused = app::restore_config(state, args);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "正在处理另一个操作，请稍候。");
  }
  const auto stale = app::restore_config(state, {Client::Codex, "0", false});
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error(), kStaleReview);
  EXPECT_TRUE(slot_filled());

  const auto restored = app::restore_config(state, args);
  ASSERT_TRUE(restored) << restored.error();
  EXPECT_EQ((*restored)["client"], "codex");
  EXPECT_FALSE(slot_filled());
  EXPECT_TRUE(state.acquire_busy());
}

}  // namespace
}  // namespace tarvox::restore
