// Another program (the client itself) writes a client file in the instant
// between the last comparison and the replace: the test platform's hook acts
// right before the swap, no timing involved. Its bytes survive, the import, the
// rollback or the restore stops with its own message, and no temporary file
// of ours is left. Where the file system cannot swap, the plain replace still
// writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "restore/restore_client.h"
#include "restore/restore_preview.h"
#include "storage/record.h"
#include "support/crash_proof.h"
#include "support/restore_home.h"

namespace tarvox {
namespace {

using testing::Op;
using testing::RestoreHome;

constexpr const char* kChangedDuringWrite = "配置被其他程序修改，导入已停止。";
constexpr const char* kBackupKept = " 备份已保留，请先点击恢复配置。";
constexpr const char* kWrittenMeanwhile = "恢复过程中检测到其他程序写入，操作已停止。";

const std::string kBefore = "{\n  \"model\": \"old\"\n}\n";
const std::string kAfter = "{\n  \"model\": \"new\"\n}\n";
const std::string kTheirs = "{\n  \"permissions\": {\"allow\": [\"Bash(ls)\"]}\n}\n";

class WrittenMeanwhile : public ::testing::Test {
 protected:
  std::string settings() const { return home.path(FileKind::ClaudeSettings); }

  // At the nth swap of the settings file the other program leaves `theirs`
  // there (none: deletes it).
  void other_program_at_swap(int n, std::optional<std::string> theirs) {
    home.os.before_swap = [this, n, theirs, seen = 0](const std::string& target) mutable {
      if (target != settings() || ++seen != n) return;
      if (theirs) {
        home.put(FileKind::ClaudeSettings, *theirs);
      } else {
        home.remove(FileKind::ClaudeSettings);
      }
    };
  }

  Result<ApplyOutcome> import_settings(const std::optional<std::string>& before) {
    if (before) home.put(FileKind::ClaudeSettings, *before);
    return home.import(Client::Claude, {{FileKind::ClaudeSettings, before, kAfter}});
  }

  bool has_record(RecordKind kind) const {
    return testing::read_file(record_path(home.locations, Client::Claude, kind)).has_value();
  }

  // What every case ends with: the other program's state of the file, and
  // nothing of ours left beside it.
  void expect_theirs_kept(const std::optional<std::string>& theirs) const {
    EXPECT_TRUE(home.on_disk(FileKind::ClaudeSettings) == theirs);
    EXPECT_EQ(testing::temporary_files(home.home), std::vector<std::string>{});
  }

  RestoreHome home;
};

struct ImportCase {
  const char* name;
  std::optional<std::string> before;  // none: the import creates the file
  std::optional<std::string> theirs;  // none: the other program deletes it
};

class ImportWrittenMeanwhile : public WrittenMeanwhile,
                               public ::testing::WithParamInterface<ImportCase> {};

// The rollback finds the other program's file, so it stops and keeps the
// pending record for the restore, as after any foreign write.
TEST_P(ImportWrittenMeanwhile, KeepsTheOtherProgramsFile) {
  other_program_at_swap(1, GetParam().theirs);
  const auto result = import_settings(GetParam().before);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), std::string(kChangedDuringWrite) + kBackupKept);
  expect_theirs_kept(GetParam().theirs);
  EXPECT_TRUE(has_record(RecordKind::Pending));
}

INSTANTIATE_TEST_SUITE_P(
    Writes, ImportWrittenMeanwhile,
    ::testing::Values(ImportCase{"Edited", kBefore, kTheirs},
                      ImportCase{"CreatedWhereNoneWas", std::nullopt, kTheirs},
                      ImportCase{"Deleted", kBefore, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The backup record cannot be written, so the import rolls back; the other
// program writes right before the rollback puts the previous text back.
TEST_F(WrittenMeanwhile, RollbackKeepsTheOtherProgramsFile) {
  const std::string backup = record_path(home.locations, Client::Claude, RecordKind::Backup);
  home.os.fail(Op::ReplaceFile, testing::path_is(backup));
  other_program_at_swap(2, kTheirs);
  const auto result = import_settings(kBefore);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            "无法替换 " + backup + "，请关闭占用文件的程序后重试。" + kBackupKept);
  expect_theirs_kept(kTheirs);
  EXPECT_TRUE(has_record(RecordKind::Pending));
}

TEST_F(WrittenMeanwhile, RestoreKeepsTheOtherProgramsFile) {
  ASSERT_TRUE(import_settings(kBefore));
  other_program_at_swap(1, kTheirs);
  const auto reviewed = restore::preview_restore(home.os, home.locations, Client::Claude);
  ASSERT_TRUE(reviewed);
  const auto result =
      restore::restore_client(home.os, home.locations, Client::Claude, reviewed->review_id, false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().rfind(std::string(kWrittenMeanwhile) + " 恢复前的配置已保留在 ", 0), 0U);
  expect_theirs_kept(kTheirs);
  EXPECT_TRUE(has_record(RecordKind::Backup));
}

// Without the swap, the comparison right before the rename is the last one:
// the write still goes through, by the plain replace.
TEST_F(WrittenMeanwhile, AFileSystemWithoutTheSwapStillWrites) {
  home.os.refuse_swaps();
  for (const auto& before : {std::optional<std::string>(), std::optional<std::string>(kBefore)}) {
    SCOPED_TRACE(before ? "replacing a file" : "creating the file");
    home.remove(FileKind::ClaudeSettings);
    std::filesystem::remove(testing::native_path(
        record_path(home.locations, Client::Claude, RecordKind::Backup)));
    const auto replaced = home.os.calls_of(Op::ReplaceFile).size();
    const auto result = import_settings(before);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(home.on_disk(FileKind::ClaudeSettings), kAfter);
    // The pending record, the settings file, the backup record.
    EXPECT_EQ(home.os.calls_of(Op::ReplaceFile).size(), replaced + 3);
    EXPECT_EQ(testing::temporary_files(home.home), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace tarvox
