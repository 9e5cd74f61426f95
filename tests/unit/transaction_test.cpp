#include "storage/transaction.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "storage/guarded_io.h"
#include "storage/record.h"
#include "storage/sha256.h"
#include "support/disk_fixtures.h"
#include "support/fault_platform.h"
#include "support/hook_platform.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

using testing::FaultPlatform;
using testing::Op;
using testing::TempHome;

constexpr const char* kInterrupted = "上次导入被中断，请先点击恢复配置。";
constexpr const char* kChangedBeforeStart = "配置刚被其他程序修改，请关闭客户端后重试。";
constexpr const char* kChangedDuringWrite = "配置被其他程序修改，导入已停止。";
constexpr const char* kVerifyFailed = "写入后的配置校验失败，正在恢复原配置。";
constexpr const char* kMarkerNotRemoved = "配置已写入，但完成标记失败；请使用恢复配置检查。";
constexpr const char* kRolledBack = " 已恢复导入前的文件。";
constexpr const char* kBackupKept = " 备份已保留，请先点击恢复配置。";
constexpr const char* kTooLarge = "配置备份超过大小限制，未修改客户端配置。";

constexpr std::int64_t kFirstClock = 1'700'000'000;

// Fixture texts. The auth texts look like credentials, so assertions compare
// them without printing them.
const std::string kSettingsBefore = "\xEF\xBB\xBF{\r\n  \"model\": \"old\"\r\n}\r\n";
const std::string kSettingsAfter = "\xEF\xBB\xBF{\r\n  \"model\": \"new\"\r\n}\r\n";
const std::string kCatalogAfter = "{\"models\":[]}\n";
const std::string kAuthBefore = "{\"OPENAI_API_KEY\":\"sk-old\"}\n";
const std::string kAuthAfter = "{\"OPENAI_API_KEY\":\"sk-test\"}\n";
const std::string kConfigBefore = "model = \"a\"\n";
const std::string kConfigAfter = "model = \"b\"\n";

using testing::HookPlatform;

class ApplyChanges : public ::testing::Test {
 protected:
  ApplyChanges() { os.set_wall_clock_ns(kFirstClock * 1'000'000'000); }

  std::string path(FileKind kind) const { return path_of(locations, kind); }
  std::string record_file(Client client, RecordKind kind) const {
    return record_path(locations, client, kind);
  }
  void put(FileKind kind, const std::string& text) const { testing::write_file(path(kind), text); }
  bool holds(FileKind kind, const std::optional<std::string>& text) const {
    return testing::read_file(path(kind)) == text;
  }
  std::optional<Backup> stored(Client client, RecordKind kind) const {
    const auto text = testing::read_file(record_file(client, kind));
    return text ? parse_backup(*text) : std::nullopt;
  }

  // Settings file present with its old text; the import changes it.
  std::vector<FileChange> settings_import() {
    put(FileKind::ClaudeSettings, kSettingsBefore);
    return {{FileKind::ClaudeSettings, kSettingsBefore, kSettingsAfter}};
  }

  // Catalog absent, auth and config present: the Codex order of writing.
  std::vector<FileChange> codex_import() {
    put(FileKind::CodexAuth, kAuthBefore);
    put(FileKind::CodexConfig, kConfigBefore);
    return {{FileKind::CodexCatalog, std::nullopt, kCatalogAfter},
            {FileKind::CodexAuth, kAuthBefore, kAuthAfter},
            {FileKind::CodexConfig, kConfigBefore, kConfigAfter}};
  }

  bool codex_files_as_before() const {
    return holds(FileKind::CodexCatalog, std::nullopt) && holds(FileKind::CodexAuth, kAuthBefore) &&
           holds(FileKind::CodexConfig, kConfigBefore);
  }

  std::vector<std::string> app_files() const { return testing::list_dir(locations.app_dir); }

  TempHome home;
  ConfigLocations locations = home.locations();
  HookPlatform os{home.path()};
};

TEST_F(ApplyChanges, NothingToChangeWritesNoRecord) {
  put(FileKind::ClaudeSettings, kSettingsBefore);
  const auto result = apply_changes(os, locations, Client::Claude,
                                    {{FileKind::ClaudeSettings, kSettingsBefore, kSettingsBefore}});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, ApplyOutcome::Unchanged);
  EXPECT_TRUE(app_files().empty());
  EXPECT_EQ(os.count(Op::ReplaceFile), 0U);
  EXPECT_EQ(os.count(Op::SwapFile), 0U);
}

TEST_F(ApplyChanges, FirstImportOfAbsentFileRecordsNullBefore) {
  const auto result = apply_changes(os, locations, Client::Claude,
                                    {{FileKind::ClaudeSettings, std::nullopt, kSettingsAfter}});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, ApplyOutcome::Changed);
  EXPECT_TRUE(holds(FileKind::ClaudeSettings, kSettingsAfter));
  const Backup expected{1,
                        "claude",
                        kFirstClock,
                        {Entry{FileKind::ClaudeSettings, path(FileKind::ClaudeSettings),
                               std::nullopt, sha256_hex(kSettingsAfter)}}};
  EXPECT_EQ(testing::read_file(record_file(Client::Claude, RecordKind::Backup)),
            serialize_backup(expected));
  EXPECT_EQ(app_files(), std::vector<std::string>{"claude.backup.json"});
}

TEST_F(ApplyChanges, LaterImportKeepsEarliestBeforeAndAppendsNewKinds) {
  put(FileKind::CodexAuth, kAuthBefore);
  put(FileKind::CodexConfig, kConfigBefore);
  // The unchanged auth file is left out of the record.
  ASSERT_TRUE(apply_changes(os, locations, Client::Codex,
                            {{FileKind::CodexAuth, kAuthBefore, kAuthBefore},
                             {FileKind::CodexConfig, kConfigBefore, kConfigAfter}}));
  EXPECT_EQ(stored(Client::Codex, RecordKind::Backup)->entries.size(), 1U);
  os.set_wall_clock_ns((kFirstClock + 60) * 1'000'000'000);
  const std::string third = "model = \"c\"\n";
  const auto result = apply_changes(os, locations, Client::CodexDesktop,
                                    {{FileKind::CodexConfig, kConfigAfter, third},
                                     {FileKind::CodexAuth, kAuthBefore, kAuthAfter}});
  ASSERT_TRUE(result) << result.error();

  const Backup expected{
      1,
      "codex",
      kFirstClock,
      {Entry{FileKind::CodexConfig, path(FileKind::CodexConfig), kConfigBefore, sha256_hex(third)},
       Entry{FileKind::CodexAuth, path(FileKind::CodexAuth), kAuthBefore, sha256_hex(kAuthAfter)}}};
  EXPECT_TRUE(stored(Client::Codex, RecordKind::Backup) == expected);
  EXPECT_EQ(app_files(), std::vector<std::string>{"codex.backup.json"});
}

TEST_F(ApplyChanges, BackupWithoutCreationTimeTakesItsModificationTime) {
  const std::string backup_file = record_file(Client::Claude, RecordKind::Backup);
  const Backup old{1,
                   "claude",
                   std::nullopt,
                   {Entry{FileKind::ClaudeSettings, path(FileKind::ClaudeSettings), "older", "h"}}};
  testing::write_file(backup_file, serialize_backup(old).value());
  ASSERT_TRUE(testing::set_modified(backup_file, 1'600'000'000));

  ASSERT_TRUE(apply_changes(os, locations, Client::Claude, settings_import()));
  const auto merged = stored(Client::Claude, RecordKind::Backup);
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->created_at, 1'600'000'000);
  EXPECT_EQ(merged->entries.at(0).before, "older");
}

struct StaleCase {
  const char* name;
  std::optional<std::string> on_disk;
  std::optional<std::string> planned_from;
};

class StaleBeforeStart : public ApplyChanges, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleBeforeStart, StopsWithoutWriting) {
  if (GetParam().on_disk) put(FileKind::ClaudeSettings, *GetParam().on_disk);
  const auto result =
      apply_changes(os, locations, Client::Claude,
                    {{FileKind::ClaudeSettings, GetParam().planned_from, kSettingsAfter}});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kChangedBeforeStart);
  EXPECT_TRUE(holds(FileKind::ClaudeSettings, GetParam().on_disk));
  EXPECT_TRUE(app_files().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Edits, StaleBeforeStart,
    ::testing::Values(StaleCase{"TextEdited", "{\"model\":\"edited\"}", kSettingsBefore},
                      StaleCase{"CreatedMeanwhile", "{}", std::nullopt},
                      StaleCase{"DeletedMeanwhile", std::nullopt, kSettingsBefore}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ApplyChanges, LeftPendingRecordStopsFirstEvenWithoutChanges) {
  put(FileKind::ClaudeSettings, kSettingsBefore);
  testing::write_file(record_file(Client::Claude, RecordKind::Pending), "anything");
  for (const std::string& after : {kSettingsBefore, kSettingsAfter}) {
    const auto result = apply_changes(os, locations, Client::Claude,
                                      {{FileKind::ClaudeSettings, kSettingsBefore, after}});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kInterrupted);
  }
  EXPECT_EQ(os.count(Op::ReadFile), 0U);
  EXPECT_TRUE(holds(FileKind::ClaudeSettings, kSettingsBefore));
}

struct BadBackupCase {
  const char* name;
  const char* text;
  const char* message;
};

class BadBackupRecord : public ApplyChanges, public ::testing::WithParamInterface<BadBackupCase> {};

TEST_P(BadBackupRecord, StopsWithItsLoadMessage) {
  testing::write_file(record_file(Client::Claude, RecordKind::Backup), GetParam().text);
  const auto result = apply_changes(os, locations, Client::Claude, settings_import());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), GetParam().message);
  EXPECT_TRUE(holds(FileKind::ClaudeSettings, kSettingsBefore));
  EXPECT_EQ(app_files(), std::vector<std::string>{"claude.backup.json"});
}

INSTANTIATE_TEST_SUITE_P(
    Records, BadBackupRecord,
    ::testing::Values(BadBackupCase{"Damaged", "{\"version\":1", "备份文件损坏，未修改任何配置。"},
                      BadBackupCase{
                          "OtherClient",
                          R"({"version":1,"client":"codex","entries":[{"kind":"CodexAuth",)"
                          R"("path":"/x","after_hash":"h"}]})",
                          "备份文件与当前工具不匹配，未修改任何配置。"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ApplyChanges, OversizedRecordStopsBeforeWriting) {
  const std::string huge(MAX_CONFIG_BYTES - 100, 'a');
  put(FileKind::ClaudeSettings, huge);
  const auto result = apply_changes(os, locations, Client::Claude,
                                    {{FileKind::ClaudeSettings, huge, kSettingsAfter}});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kTooLarge);
  EXPECT_TRUE(holds(FileKind::ClaudeSettings, huge));
  EXPECT_TRUE(app_files().empty());
}

TEST_F(ApplyChanges, PathThatIsNotUnicodeCannotBeRecorded) {
  locations.claude_dir = home.at("\xFF");
  const auto result = apply_changes(os, locations, Client::Claude,
                                    {{FileKind::ClaudeSettings, std::nullopt, kSettingsAfter}});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "无法生成配置备份。");
  EXPECT_TRUE(holds(FileKind::ClaudeSettings, std::nullopt));
}

TEST_F(ApplyChanges, PendingRecordWriteFailureChangesNoClientFile) {
  const std::string pending = record_file(Client::Claude, RecordKind::Pending);
  os.fail(Op::ReplaceFile, testing::path_is(pending));
  const auto result = apply_changes(os, locations, Client::Claude, settings_import());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "无法替换 " + pending + "，请关闭占用文件的程序后重试。");
  EXPECT_TRUE(holds(FileKind::ClaudeSettings, kSettingsBefore));
  EXPECT_TRUE(app_files().empty());
}

// The rename happened but the flush of its directory failed: the import must
// not report success, and rolls back.
TEST_F(ApplyChanges, FailedFlushOfADirectoryIsNoSuccess) {
  const std::string settings = path(FileKind::ClaudeSettings);
  os.fail_after(Op::SwapFile, testing::nth_call(1, testing::path_is(settings)));
  const auto result = apply_changes(os, locations, Client::Claude, settings_import());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "无法将 " + settings + " 写入磁盘。" + kRolledBack);
  EXPECT_TRUE(holds(FileKind::ClaudeSettings, kSettingsBefore));
  EXPECT_TRUE(app_files().empty());
}

TEST_F(ApplyChanges, FailedSecondWriteRollsBackTheFirst) {
  const Backup earlier{
      1, "codex", 1, {Entry{FileKind::CodexConfig, path(FileKind::CodexConfig), "older", "h"}}};
  const std::string backup_before = serialize_backup(earlier).value();
  testing::write_file(record_file(Client::Codex, RecordKind::Backup), backup_before);
  os.fail(Op::SwapFile, testing::nth_call(2, testing::path_contains(platform::join(locations.codex_dir, ""))));

  const auto result = apply_changes(os, locations, Client::Codex, codex_import());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "无法替换 " + path(FileKind::CodexAuth) +
                                "，请关闭占用文件的程序后重试。" + kRolledBack);
  EXPECT_TRUE(codex_files_as_before());
  EXPECT_TRUE(testing::read_file(record_file(Client::Codex, RecordKind::Backup)) == backup_before);
  EXPECT_EQ(app_files(), std::vector<std::string>{"codex.backup.json"});
}

TEST_F(ApplyChanges, RollbackRefusedWhenAnotherProgramRewroteAWrittenFile) {
  const std::string rewritten = "{\"models\":[\"someone else\"]}";
  os.after_replace = [&](const std::string& target) {
    if (target == path(FileKind::CodexCatalog)) testing::write_file(target, rewritten);
  };
  os.fail(Op::SwapFile, testing::path_is(path(FileKind::CodexConfig)));

  const auto result = apply_changes(os, locations, Client::Codex, codex_import());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "无法替换 " + path(FileKind::CodexConfig) +
                                "，请关闭占用文件的程序后重试。" + kBackupKept);
  EXPECT_TRUE(holds(FileKind::CodexCatalog, rewritten));
  EXPECT_TRUE(holds(FileKind::CodexAuth, kAuthAfter));
  EXPECT_TRUE(holds(FileKind::CodexConfig, kConfigBefore));
  EXPECT_EQ(app_files(), std::vector<std::string>{"codex.pending.json"});
}

// The last comparison happens right before the rename, after the temporary
// file was written and flushed: an edit in between is caught and kept.
TEST_F(ApplyChanges, EditWhileTheTemporaryFileIsWrittenIsNotOverwritten) {
  const std::string edited = "{\"model\": \"someone else\"}";
  const std::string settings_temporaries = platform::join(locations.claude_dir, ".tarvox-");
  os.after_create = [&](const std::string& created) {
    if (created.starts_with(settings_temporaries)) put(FileKind::ClaudeSettings, edited);
  };
  const auto result = apply_changes(os, locations, Client::Claude, settings_import());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), std::string(kChangedDuringWrite) + kBackupKept);
  EXPECT_TRUE(holds(FileKind::ClaudeSettings, edited));
  EXPECT_EQ(testing::list_dir(locations.claude_dir), std::vector<std::string>{"settings.json"});
}

// A write that the disk reported as done but did not keep: the backup record
// reads back different, so the import is rolled back while the pending record
// still holds the previous texts, and the earlier backup record is put back.
TEST_F(ApplyChanges, BackupRecordThatReadsBackDifferentRollsBack) {
  const Backup earlier{
      1, "claude", 1, {Entry{FileKind::ClaudeSettings, path(FileKind::ClaudeSettings), "older", "h"}}};
  for (const bool had_backup : {false, true}) {
    SCOPED_TRACE(had_backup ? "with an earlier backup record" : "first import");
    const std::string backup_file = record_file(Client::Claude, RecordKind::Backup);
    std::filesystem::remove(testing::native_path(backup_file));
    if (had_backup) testing::write_file(backup_file, serialize_backup(earlier).value());
    bool lost = false;
    os.after_replace = [&](const std::string& target) {
      if (lost || target != backup_file) return;
      lost = true;
      testing::write_file(target, "lost");
    };
    const auto result = apply_changes(os, locations, Client::Claude, settings_import());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), std::string(kVerifyFailed) + kRolledBack);
    EXPECT_TRUE(holds(FileKind::ClaudeSettings, kSettingsBefore));
    EXPECT_EQ(testing::read_file(backup_file),
              had_backup ? serialize_backup(earlier) : std::nullopt);
    EXPECT_FALSE(testing::read_file(record_file(Client::Claude, RecordKind::Pending)));
  }
}

// Another program acts at one moment of the commit; the rollback succeeds
// because every file is still either its previous text or the import's.
struct InterferenceCase {
  const char* name;
  bool after_pending_record;  // else: right after the settings file was written
  bool writes_import_text;    // else: writes the previous text back
  std::string message;
};

class Interference : public ApplyChanges, public ::testing::WithParamInterface<InterferenceCase> {};

TEST_P(Interference, RollsBack) {
  const InterferenceCase& c = GetParam();
  const std::string trigger = c.after_pending_record
                                  ? record_file(Client::Claude, RecordKind::Pending)
                                  : path(FileKind::ClaudeSettings);
  bool acted = false;
  os.after_replace = [&](const std::string& target) {
    if (acted || target != trigger) return;
    acted = true;
    put(FileKind::ClaudeSettings, c.writes_import_text ? kSettingsAfter : kSettingsBefore);
  };
  const auto result = apply_changes(os, locations, Client::Claude, settings_import());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), c.message);
  EXPECT_TRUE(holds(FileKind::ClaudeSettings, kSettingsBefore));
  EXPECT_TRUE(app_files().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Moments, Interference,
    ::testing::Values(InterferenceCase{"ChangedBetweenCheckAndWrite", true, true,
                                       std::string(kChangedDuringWrite) + kRolledBack},
                      InterferenceCase{"RevertedBeforeVerification", false, false,
                                       std::string(kVerifyFailed) + kRolledBack}),
    [](const auto& info) { return std::string(info.param.name); });

struct MarkerCase {
  const char* name;
  bool removal_fails_again;  // the rollback's own removal of the pending record
  std::string message;
  std::vector<std::string> app_files;
};

class PendingNotRemoved : public ApplyChanges, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(PendingNotRemoved, RollsBackWhenItCan) {
  const MarkerCase& c = GetParam();
  const std::string pending = record_file(Client::Claude, RecordKind::Pending);
  os.fail(Op::RemoveFile, c.removal_fails_again ? testing::path_is(pending)
                                                : testing::nth_call(1, testing::path_is(pending)));
  const auto result = apply_changes(os, locations, Client::Claude, settings_import());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), c.message);
  // Either way the rollback has put the previous text back before it tried to
  // remove the pending record.
  EXPECT_TRUE(holds(FileKind::ClaudeSettings, kSettingsBefore));
  EXPECT_EQ(app_files(), c.app_files);
  // The backup record was already merged when the marker could not be removed.
  const auto backup = stored(Client::Claude, RecordKind::Backup);
  ASSERT_TRUE(backup);
  EXPECT_EQ(backup->entries.at(0).after_hash, sha256_hex(kSettingsAfter));
}

INSTANTIATE_TEST_SUITE_P(Removal, PendingNotRemoved,
                         ::testing::Values(MarkerCase{"OnceThenRolledBack",
                                                      false,
                                                      std::string(kMarkerNotRemoved) + kRolledBack,
                                                      {"claude.backup.json"}},
                                           MarkerCase{
                                               "Always",
                                               true,
                                               std::string(kMarkerNotRemoved) + kBackupKept,
                                               {"claude.backup.json", "claude.pending.json"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvox
