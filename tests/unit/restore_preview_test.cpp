#include "restore/restore_preview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/restore_records.h"
#include "restore/restore_points.h"
#include "storage/record.h"
#include "storage/sha256.h"
#include "support/disk_fixtures.h"
#include "support/json_text.h"
#include "support/restore_home.h"

namespace tarvox::restore {
namespace {

using testing::RestoreHome;

constexpr std::int64_t kImportClock = 1'700'000'000;  // FaultPlatform's wall clock

using namespace testing::codex_fixture;
using testing::import_codex;

const RestorePoint& point_for(const std::vector<RestorePoint>& points, Client client) {
  for (const RestorePoint& point : points) {
    if (point.client == client) return point;
  }
  throw std::logic_error("no point for the client");
}

std::string compact(const RestorePoint& point) {
  return json::write_compact(app::to_json(point)).value();
}

TEST(RestorePoints, WithoutRecordsFourEmptyPointsInTheFixedOrder) {
  RestoreHome home;
  const auto points = restore_points(home.os, home.locations);
  ASSERT_EQ(points.size(), 4U);
  const std::vector<std::string> clients = {"claude-desktop", "claude", "claude-vscode", "codex"};
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(compact(points[i]),
              R"({"client":")" + clients[i] +
                  R"(","available":false,"pending":false,"createdAt":null,"files":[],)"
                  R"("reviewId":null,"error":null})");
  }
  // Listing creates nothing, not even the program's directory.
  EXPECT_FALSE(std::filesystem::exists(testing::native_path(home.locations.app_dir)));
}

TEST(RestorePoints, ACodexDesktopImportIsListedAsCodex) {
  RestoreHome home;
  import_codex(home, Client::CodexDesktop);
  const RestorePoint point = point_for(restore_points(home.os, home.locations), Client::Codex);
  ASSERT_TRUE(point.available) << point.error.value_or("");
  ASSERT_TRUE(point.review_id);
  EXPECT_EQ(compact(point),
            R"({"client":"codex","available":true,"pending":false,"createdAt":1700000000,"files":[)"
            R"({"label":"Codex 模型目录","path":)" +
                testing::json_quoted(home.path(FileKind::CodexCatalog)) +
                R"(,"existedBefore":false,"modifiedSinceImport":false},)"
                R"({"label":"Codex 原有登录或 API 凭据","path":)" +
                testing::json_quoted(home.path(FileKind::CodexAuth)) +
                R"(,"existedBefore":true,"modifiedSinceImport":false},)"
                R"({"label":"Codex 原有服务商、模型与设置","path":)" +
                testing::json_quoted(home.path(FileKind::CodexConfig)) +
                R"(,"existedBefore":true,"modifiedSinceImport":false}],"reviewId":")" +
                *point.review_id + R"(","error":null})");
  // The same preview, whichever Codex entry point asks.
  EXPECT_EQ(preview_restore(home.os, home.locations, Client::CodexDesktop)->review_id,
            *point.review_id);
}

enum class Edit { None, Write, Delete };

struct ModifiedCase {
  const char* name;
  FileKind kind;
  Edit edit;
  std::string text;  // for Write
  bool modified;
};

TEST(PreviewRestore, ModifiedSinceImportComparesWithBothImportStates) {
  const std::vector<ModifiedCase> cases = {
      {"created, untouched", FileKind::CodexCatalog, Edit::None, "", false},
      {"created, deleted again", FileKind::CodexCatalog, Edit::Delete, "", false},
      {"created, edited", FileKind::CodexCatalog, Edit::Write, "{}", true},
      {"existing, untouched", FileKind::CodexConfig, Edit::None, "", false},
      {"existing, edited", FileKind::CodexConfig, Edit::Write, "model = \"c\"\n", true},
      {"existing, deleted", FileKind::CodexConfig, Edit::Delete, "", true},
      {"existing, undone by hand", FileKind::CodexConfig, Edit::Write, kConfigBefore, false},
  };
  for (const ModifiedCase& test : cases) {
    SCOPED_TRACE(test.name);
    RestoreHome home;
    import_codex(home);
    if (test.edit == Edit::Write) home.put(test.kind, test.text);
    if (test.edit == Edit::Delete) home.remove(test.kind);

    const auto preview = preview_restore(home.os, home.locations, Client::Codex);
    ASSERT_TRUE(preview) << preview.error();
    const std::size_t index = test.kind == FileKind::CodexCatalog ? 0 : 2;
    EXPECT_EQ(preview->files.at(index).modified_since_import, test.modified);
    EXPECT_EQ(preview->current.at(index), home.on_disk(test.kind));
    EXPECT_FALSE(preview->files.at(1).modified_since_import);
  }
}

TEST(PreviewRestore, ReviewIdFingerprintsTheRecordAndEveryFileButNotTheTime) {
  RestoreHome home;
  import_codex(home);
  const auto review_id = [&home] {
    return preview_restore(home.os, home.locations, Client::Codex).value().review_id;
  };
  const std::string first = review_id();

  const std::string record =
      testing::read_file(record_path(home.locations, Client::Codex, RecordKind::Backup)).value();
  EXPECT_EQ(first, sha256_hex(R"([")" + sha256_hex(record) + R"(",[")" + sha256_hex(kCatalogAfter) +
                              R"(",")" + sha256_hex(kAuthAfter) + R"(",")" +
                              sha256_hex(kConfigAfter) + R"("]])"));
  home.os.set_wall_clock_ns((kImportClock + 3600) * 1'000'000'000);
  EXPECT_EQ(review_id(), first);

  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"one byte of a file", [&] { home.put(FileKind::CodexConfig, "model = \"B\"\n"); }},
      {"a created file deleted", [&] { home.remove(FileKind::CodexCatalog); }},
      {"the record's text",
       [&] {
         testing::write_file(record_path(home.locations, Client::Codex, RecordKind::Backup),
                             record + " ");
       }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    change();
    EXPECT_NE(review_id(), first);
  }
  // Back in the first state, the first id comes back.
  home.put(FileKind::CodexConfig, kConfigAfter);
  home.put(FileKind::CodexCatalog, kCatalogAfter);
  testing::write_file(record_path(home.locations, Client::Codex, RecordKind::Backup), record);
  EXPECT_EQ(review_id(), first);
}

TEST(PreviewRestore, ARecordWithoutCreationTimeShowsItsModificationTime) {
  RestoreHome home;
  import_codex(home);
  const std::string record_file = record_path(home.locations, Client::Codex, RecordKind::Backup);
  Backup backup = parse_backup(testing::read_file(record_file).value()).value();
  backup.created_at.reset();
  testing::write_file(record_file, serialize_backup(backup).value());
  ASSERT_TRUE(testing::set_modified(record_file, 1'600'000'000));

  EXPECT_EQ(preview_restore(home.os, home.locations, Client::Codex)->created_at, 1'600'000'000);
  EXPECT_EQ(point_for(restore_points(home.os, home.locations), Client::Codex).created_at,
            1'600'000'000);
}

TEST(PreviewRestore, ThePendingRecordOfAnInterruptedImportComesFirst) {
  RestoreHome home;
  home.put(FileKind::ClaudeSettings, "{\"a\":1}");
  ASSERT_TRUE(home.import(Client::Claude, {{FileKind::ClaudeSettings, "{\"a\":1}", "{\"a\":2}"}}));
  home.os.set_wall_clock_ns((kImportClock + 60) * 1'000'000'000);
  home.interrupt_import(Client::Claude, {{FileKind::ClaudeSettings, "{\"a\":2}", "{\"a\":3}"}});

  const auto preview = preview_restore(home.os, home.locations, Client::Claude);
  ASSERT_TRUE(preview) << preview.error();
  EXPECT_TRUE(preview->pending);
  EXPECT_EQ(preview->record_file, record_path(home.locations, Client::Claude, RecordKind::Pending));
  EXPECT_EQ(preview->record.backup.entries.at(0).before, "{\"a\":2}");
  EXPECT_EQ(preview->created_at, kImportClock + 60);

  const RestorePoint point = point_for(restore_points(home.os, home.locations), Client::Claude);
  EXPECT_TRUE(point.available);
  EXPECT_TRUE(point.pending);
  EXPECT_EQ(point.created_at, kImportClock + 60);
}

std::string settings_record(const std::string& client, const std::vector<Entry>& entries) {
  return serialize_backup(Backup{1, client, kImportClock, entries}).value();
}

struct BrokenCase {
  const char* name;
  RecordKind record;  // which record file holds the text
  std::function<std::string(const RestoreHome&)> record_text;
  const char* error;  // none: the message names the settings file
};

Entry settings_entry(const RestoreHome& home) {
  return Entry{FileKind::ClaudeSettings, home.path(FileKind::ClaudeSettings), std::nullopt,
               sha256_hex("{}")};
}

// Beside a Codex import, the case's record of Claude is listed with its error
// alone, and the Codex point stays available.
void expect_only_its_own_error(RestoreHome& home, const BrokenCase& test) {
  SCOPED_TRACE(test.name);
  import_codex(home);
  testing::write_file(record_path(home.locations, Client::Claude, test.record),
                      test.record_text(home));

  const auto points = restore_points(home.os, home.locations);
  const RestorePoint& broken = point_for(points, Client::Claude);
  const std::string error =
      test.error ? test.error
                 : home.path(FileKind::ClaudeSettings) + " 是符号链接，首版不会修改它。";
  EXPECT_EQ(compact(broken),
            R"({"client":"claude","available":false,"pending":)" +
                std::string(test.record == RecordKind::Pending ? "true" : "false") +
                R"(,"createdAt":null,"files":[],"reviewId":null,"error":)" +
                testing::json_quoted(error) + "}");
  EXPECT_TRUE(point_for(points, Client::Codex).available);
}

TEST(RestorePoints, ARecordThatCannotBePreviewedOnlyFillsItsOwnError) {
  const std::vector<BrokenCase> cases = {
      {"damaged", RecordKind::Backup,
       [](const RestoreHome&) { return std::string(R"({"version":1,)"); },
       "备份文件损坏，未修改任何配置。"},
      {"damaged pending", RecordKind::Pending, [](const RestoreHome&) { return std::string("[]"); },
       "备份文件损坏，未修改任何配置。"},
      {"another client's", RecordKind::Backup,
       [](const RestoreHome& home) {
         return settings_record("claude-vscode", {settings_entry(home)});
       },
       "备份文件与当前工具不匹配，未修改任何配置。"},
      {"duplicate kind", RecordKind::Backup,
       [](const RestoreHome& home) {
         return settings_record("claude", {settings_entry(home), settings_entry(home)});
       },
       "备份包含重复文件，未修改任何配置。"},
      {"client directory moved", RecordKind::Backup,
       [](const RestoreHome& home) {
         Entry moved = settings_entry(home);
         moved.path = home.home.at("old-claude/settings.json");
         return settings_record("claude", {moved});
       },
       "客户端配置目录已改变，自动恢复已停止。请切回原目录后恢复。"},
  };
  for (const BrokenCase& test : cases) {
    RestoreHome home;
    expect_only_its_own_error(home, test);
  }
}

TEST(RestorePoints, ARecordWhoseListedFileIsALinkOnlyFillsItsOwnError) {
  RestoreHome home;
  std::filesystem::create_directories(testing::native_path(home.locations.claude_dir));
  TARVOX_SYMLINK_OR_SKIP(home.home.at("elsewhere.json"), home.path(FileKind::ClaudeSettings));
  expect_only_its_own_error(home, {"listed file is a link", RecordKind::Backup,
                                   [](const RestoreHome& home) {
                                     return settings_record("claude", {settings_entry(home)});
                                   },
                                   nullptr});
}

}  // namespace
}  // namespace tarvox::restore
