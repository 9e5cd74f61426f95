#include "storage/backup_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "storage/record.h"
#include "support/disk_fixtures.h"
#include "support/fault_platform.h"
#include "support/json_text.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

using testing::FaultPlatform;
using testing::TempHome;

constexpr const char* kAbsent = "没有可恢复的配置备份。";
constexpr const char* kDamaged = "备份文件损坏，未修改任何配置。";
constexpr const char* kMismatch = "备份文件与当前工具不匹配，未修改任何配置。";
constexpr const char* kDuplicate = "备份包含重复文件，未修改任何配置。";
constexpr const char* kMoved = "客户端配置目录已改变，自动恢复已停止。请切回原目录后恢复。";

// A record's text, built against the locations of the test's home.
using RecordText = std::function<std::string(const ConfigLocations&)>;

RecordText record(std::string client, std::vector<FileKind> kinds, std::int64_t version = 1) {
  return [=](const ConfigLocations& locations) {
    Backup backup{version, client, 1700000000, {}};
    for (FileKind kind : kinds) {
      backup.entries.push_back(Entry{kind, path_of(locations, kind), "old", "hash"});
    }
    return serialize_backup(backup).value();
  };
}

// A "claude" record whose single settings entry is stored at an edited path.
RecordText settings_at(std::function<std::string(std::string)> edit_path) {
  return [=](const ConfigLocations& locations) {
    const Entry entry{FileKind::ClaudeSettings,
                      edit_path(path_of(locations, FileKind::ClaudeSettings)), "old", "hash"};
    return serialize_backup(Backup{1, "claude", 1, {entry}}).value();
  };
}

// '/' in `from` and `to` stands for the separator the platform joins paths with.
std::function<std::string(std::string)> replace(std::string from, std::string to) {
  const char separator = platform::join("x", "").back();
  std::replace(from.begin(), from.end(), '/', separator);
  std::replace(to.begin(), to.end(), '/', separator);
  return [=](std::string path) { return path.replace(path.find(from), from.size(), to); };
}

// A "claude" record with one settings entry whose members are given as JSON.
RecordText claude_settings_entry(std::string head, std::string members) {
  return [=](const ConfigLocations& locations) {
    return R"({"version":1,"client":"claude")" + head +
           R"(,"entries":[{"kind":"ClaudeSettings","path":)" +
           testing::json_quoted(path_of(locations, FileKind::ClaudeSettings)) + members + "}]}";
  };
}

RecordText raw(std::string text) {
  return [=](const ConfigLocations&) { return text; };
}

struct LoadCase {
  const char* name;
  Client client;
  RecordText text;
  const char* message;  // null: the record loads
};

class LoadRecord : public ::testing::TestWithParam<LoadCase> {
 protected:
  TempHome home;
  ConfigLocations locations = home.locations();
  FaultPlatform os{home.path()};
};

TEST_P(LoadRecord, ChecksTheRecord) {
  const LoadCase& c = GetParam();
  const std::string file = record_path(locations, c.client, RecordKind::Backup);
  const std::string text = c.text(locations);
  testing::write_file(file, text);
  const auto loaded = load_record(os, locations, c.client, file);
  if (c.message == nullptr) {
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_TRUE(loaded->raw == text);
    EXPECT_EQ(parse_backup(text), loaded->backup);
  } else {
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), c.message);
  }
}

const std::vector<FileKind> kAllDesktopKinds = {
    FileKind::ClaudeDesktopConfig, FileKind::ClaudeThreepConfig, FileKind::ClaudeDesktopProfile,
    FileKind::ClaudeDesktopMeta};

INSTANTIATE_TEST_SUITE_P(
    Records, LoadRecord,
    ::testing::Values(
        LoadCase{"Valid", Client::Claude, record("claude", {FileKind::ClaudeSettings}), nullptr},
        LoadCase{
            "CodexDesktopReadsCodexRecord", Client::CodexDesktop,
            record("codex", {FileKind::CodexCatalog, FileKind::CodexAuth, FileKind::CodexConfig}),
            nullptr},
        LoadCase{"VscodeOwnsSettingsToo", Client::ClaudeVscode,
                 record("claude-vscode", {FileKind::ClaudeSettings, FileKind::ClaudeVscode}),
                 nullptr},
        LoadCase{"FourDesktopEntries", Client::ClaudeDesktop,
                 record("claude-desktop", kAllDesktopKinds), nullptr},
        LoadCase{"BeforeMissing", Client::Claude,
                 claude_settings_entry(R"(,"createdAt":5)", R"(,"after_hash":"h")"), nullptr},
        LoadCase{"CreatedAtMissing", Client::Claude,
                 claude_settings_entry("", R"(,"before":"x","after_hash":"h")"), nullptr},
        LoadCase{
            "CreatedAtNull", Client::Claude,
            claude_settings_entry(R"(,"createdAt":null)", R"(,"before":null,"after_hash":"h")"),
            nullptr},
        LoadCase{"DoubledSeparatorStillMatches", Client::Claude,
                 settings_at(replace("/.claude/", "//.claude//")), nullptr},
        LoadCase{"DotComponentStillMatches", Client::Claude,
                 settings_at(replace("/.claude/", "/./.claude/./")), nullptr},
        LoadCase{"NotJson", Client::Claude, raw("{\"version\":1"), kDamaged},
        LoadCase{"EntriesObject", Client::Claude,
                 raw(R"({"version":1,"client":"claude","entries":{}})"), kDamaged},
        LoadCase{"AfterHashMissing", Client::Claude, claude_settings_entry("", R"(,"before":"x")"),
                 kDamaged},
        LoadCase{"DuplicateJsonKey", Client::Claude,
                 claude_settings_entry("", R"(,"after_hash":"h","after_hash":"h")"), kDamaged},
        LoadCase{"UnknownKind", Client::Claude,
                 raw(R"({"version":1,"client":"claude","entries":[{"kind":"Settings","path":"/p",)"
                     R"("after_hash":"h"}]})"),
                 kDamaged},
        LoadCase{"Version2", Client::Claude, record("claude", {FileKind::ClaudeSettings}, 2),
                 kMismatch},
        LoadCase{"CodexRecordForClaude", Client::Claude, record("codex", {FileKind::CodexConfig}),
                 kMismatch},
        LoadCase{"CodexDesktopIsNeverAStoredId", Client::CodexDesktop,
                 record("codex-desktop", {FileKind::CodexConfig}), kMismatch},
        LoadCase{"KindOfAnotherClient", Client::Claude,
                 record("claude", {FileKind::ClaudeSettings, FileKind::ClaudeVscode}), kMismatch},
        LoadCase{"NoEntries", Client::Claude, record("claude", {}), kMismatch},
        LoadCase{
            "FiveEntries", Client::ClaudeDesktop,
            record("claude-desktop", {FileKind::ClaudeDesktopConfig, FileKind::ClaudeThreepConfig,
                                      FileKind::ClaudeDesktopProfile, FileKind::ClaudeDesktopMeta,
                                      FileKind::ClaudeDesktopMeta}),
            kMismatch},
        LoadCase{"SameKindTwice", Client::Codex,
                 record("codex", {FileKind::CodexAuth, FileKind::CodexAuth}), kDuplicate},
        LoadCase{"DirectoryInOtherCase", Client::Claude,
                 settings_at(replace("/.claude/", "/.Claude/")), kMoved},
        LoadCase{"OtherDirectory", Client::Claude, settings_at(replace("/.claude/", "/elsewhere/")),
                 kMoved}),
    [](const auto& info) { return std::string(info.param.name); });

class RecordFiles : public ::testing::Test {
 protected:
  TempHome home;
  ConfigLocations locations = home.locations();
  FaultPlatform os{home.path()};
};

TEST_F(RecordFiles, AbsentRecordHasItsMessage) {
  const auto loaded = load_record(os, locations, Client::Claude,
                                  record_path(locations, Client::Claude, RecordKind::Backup));
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), kAbsent);
}

TEST_F(RecordFiles, ReadFailureMessagePassesThrough) {
  const std::string file = record_path(locations, Client::Claude, RecordKind::Pending);
  std::filesystem::create_directories(testing::native_path(locations.app_dir));
  testing::write_file(home.at("elsewhere.json"),
                      record("claude", {FileKind::ClaudeSettings})(locations));
  TARVOX_SYMLINK_OR_SKIP(home.at("elsewhere.json"), file);
  const auto loaded = load_record(os, locations, Client::Claude, file);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), file + " 是符号链接，首版不会修改它。");
}

TEST_F(RecordFiles, ExistenceFollowsTheStorageId) {
  EXPECT_FALSE(has_pending(os, locations, Client::CodexDesktop));
  EXPECT_FALSE(has_backup_or_pending(os, locations, Client::CodexDesktop));

  const std::string backup = platform::join(locations.app_dir, "codex.backup.json");
  testing::write_file(backup, "not even JSON");
  EXPECT_FALSE(has_pending(os, locations, Client::CodexDesktop));
  EXPECT_TRUE(has_backup_or_pending(os, locations, Client::CodexDesktop));

  testing::write_file(platform::join(locations.app_dir, "codex.pending.json"), "");
  std::filesystem::remove(testing::native_path(backup));
  EXPECT_TRUE(has_pending(os, locations, Client::CodexDesktop));
  EXPECT_TRUE(has_backup_or_pending(os, locations, Client::Codex));
  EXPECT_FALSE(has_backup_or_pending(os, locations, Client::Claude));
}

TEST_F(RecordFiles, ModifiedSecondsDropsFractionsAndTimesBefore1970) {
  const std::string file = home.at("f");
  testing::write_file(file, "x");
  ASSERT_TRUE(testing::set_modified(file, 1700000000, 999'999'999));
  EXPECT_EQ(modified_seconds(os, file), 1700000000);
  ASSERT_TRUE(testing::set_modified(file, -5, 999'999'999));
  EXPECT_EQ(modified_seconds(os, file), std::nullopt);
  EXPECT_EQ(modified_seconds(os, home.at("missing")), std::nullopt);
}

TEST_F(RecordFiles, NowSecondsDropsFractionsAndClampsBefore1970) {
  const std::vector<std::pair<std::int64_t, std::int64_t>> clock_to_seconds = {
      {1'700'000'000'999'999'999, 1'700'000'000},
      {999'999'999, 0},
      {0, 0},
      {-1, 0},
      {-5'000'000'000, 0}};
  for (const auto& [nanos, seconds] : clock_to_seconds) {
    os.set_wall_clock_ns(nanos);
    EXPECT_EQ(now_seconds(os), seconds) << nanos;
  }
}

}  // namespace
}  // namespace tarvox
