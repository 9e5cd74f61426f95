#include "storage/guarded_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "storage/temporary_files.h"
#include "support/disk_fixtures.h"
#include "support/fault_platform.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

namespace fs = std::filesystem;
using testing::FaultPlatform;
using testing::list_dir;
using testing::Op;
using testing::TempHome;
using testing::write_file;

std::string link_message(const std::string& path) {
  return path + " 是符号链接，首版不会修改它。";
}

std::string unreadable_message(const std::string& path) {
  return "无法读取 " + path + "，请检查文件权限与 UTF-8 编码。";
}

// Metadata taken before another program appended to the file.
class StaleSizePlatform : public FaultPlatform {
 public:
  using FaultPlatform::FaultPlatform;
  std::optional<platform::Metadata> metadata(const std::string& path,
                                             platform::MetadataError* error) override {
    auto found = FaultPlatform::metadata(path, error);
    if (found) found->size = 0;
    return found;
  }
};

class GuardedIoTest : public ::testing::Test {
 protected:
  std::string at(const std::string& relative) const { return home.at(relative); }

  TempHome home;
  FaultPlatform os{home.path()};
};

// --- reading

TEST_F(GuardedIoTest, NoFileReadsAsAbsent) {
  write_file(at("plain"), "x");
  for (const char* relative :
       {"missing.json", "missing-dir/settings.json", "plain/settings.json"}) {
    const auto text = read_config(os, at(relative));
    ASSERT_TRUE(text) << relative << ": " << text.error();
    EXPECT_FALSE(text->has_value()) << relative;
  }
}

TEST_F(GuardedIoTest, TextComesBackExactlyAsStored) {
  const std::vector<std::string> texts = {
      "", "{\"a\": 1}\r\n", "\xEF\xBB\xBF{}\n", "model = \"中文\"", std::string("a\0b", 3)};
  for (const auto& stored : texts) {
    write_file(at("settings.json"), stored);
    const auto text = read_config(os, at("settings.json"));
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(text->value_or("<absent>"), stored);
  }
}

TEST_F(GuardedIoTest, FileOfExactlyTheLimitIsRead) {
  write_file(at("big.json"), std::string(MAX_CONFIG_BYTES, 'a'));
  const auto text = read_config(os, at("big.json"));
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(text->value_or("").size(), MAX_CONFIG_BYTES);
}

TEST_F(GuardedIoTest, FileOverTheLimitIsRefusedUnread) {
  write_file(at("big.json"), std::string(MAX_CONFIG_BYTES + 1, 'a'));
  const auto text = read_config(os, at("big.json"));
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), at("big.json") + " 超过配置文件大小限制。");
  EXPECT_EQ(os.count(Op::ReadFile), 0u);
}

struct UnreadableCase {
  std::string name;
  std::function<void(const std::string& path, FaultPlatform& os)> arrange;
};

TEST_F(GuardedIoTest, FileThatGrewAfterTheSizeCheckIsReadOnlyUpToTheLimit) {
  StaleSizePlatform stale(home.path());
  write_file(at("exact.json"), std::string(MAX_CONFIG_BYTES, 'a'));
  const auto exact = read_config(stale, at("exact.json"));
  ASSERT_TRUE(exact) << exact.error();
  EXPECT_EQ(exact->value_or("").size(), MAX_CONFIG_BYTES);

  write_file(at("grown.json"), std::string(MAX_CONFIG_BYTES + 4096, 'a'));
  const auto grown = read_config(stale, at("grown.json"));
  ASSERT_FALSE(grown);
  EXPECT_EQ(grown.error(), at("grown.json") + " 超过配置文件大小限制。");
}

TEST_F(GuardedIoTest, UnreadableContent) {
  const std::vector<UnreadableCase> cases = {
      {"invalid UTF-8", [](const auto& path, auto&) { write_file(path, "{\"a\": \"\xC3\x28\"}"); }},
      {"truncated sequence", [](const auto& path, auto&) { write_file(path, "\xE4\xBD"); }},
      {"a directory",
       [](const auto& path, auto&) { fs::create_directories(testing::native_path(path)); }},
      {"read failure",
       [](const auto& path, auto& os) {
         write_file(path, "{}");
         os.fail(Op::ReadFile);
       }},
  };
  for (const auto& c : cases) {
    FaultPlatform fresh(home.path());
    const std::string path = at(c.name + "/settings.json");
    c.arrange(path, fresh);
    const auto text = read_config(fresh, path);
    ASSERT_FALSE(text) << c.name;
    EXPECT_EQ(text.error(), unreadable_message(path)) << c.name;
  }
}

TEST_F(GuardedIoTest, MetadataFailureOtherThanNotFound) {
  write_file(at("settings.json"), "{}");
  os.fail(Op::Metadata);
  const auto text = read_config(os, at("settings.json"));
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), "无法读取 " + at("settings.json") + "。");
}

TEST_F(GuardedIoTest, MessagesShowInvalidUtf8InPathsAsReplacementCharacters) {
  const std::string path = at("bad\xFF.json");
  write_file(path, "\xFF");
  const auto text = read_config(os, path);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), unreadable_message(at("bad\xEF\xBF\xBD.json")));
}

struct LinkCase {
  std::string name;
  std::string path;      // relative to the home
  std::string refused;   // the link the message names
};

// real/settings.json holds "secret"; "file-link" points at it, "dir-link" at
// real/, "dangling" nowhere.
class LinkTest : public GuardedIoTest {
 protected:
  void SetUp() override {
    write_file(at("real/settings.json"), "secret");
    TARVOX_SYMLINK_OR_SKIP(at("real/settings.json"), at("file-link"));
    TARVOX_SYMLINK_OR_SKIP(at("real"), at("dir-link"));
    TARVOX_SYMLINK_OR_SKIP(at("nowhere"), at("dangling"));
  }

  void expect_untouched() const {
    EXPECT_EQ(testing::read_file(at("real/settings.json")), "secret");
    EXPECT_EQ(list_dir(at("real")), std::vector<std::string>{"settings.json"});
    for (const char* link : {"file-link", "dir-link", "dangling"}) {
      EXPECT_TRUE(testing::is_symlink(at(link))) << link;
    }
    EXPECT_FALSE(fs::exists(testing::native_path(at("nowhere"))));
  }

  const std::vector<LinkCase> cases = {
      {"file is a link", "file-link", "file-link"},
      {"dangling link", "dangling", "dangling"},
      {"parent is a link", "dir-link/settings.json", "dir-link"},
  };
};

TEST_F(LinkTest, ReadRefusesLinksWithoutFollowingThem) {
  for (const auto& c : cases) {
    const auto text = read_config(os, at(c.path));
    ASSERT_FALSE(text) << c.name;
    EXPECT_EQ(text.error(), link_message(at(c.refused))) << c.name;
  }
  EXPECT_EQ(os.count(Op::ReadFile), 0u);
  expect_untouched();
}

TEST_F(LinkTest, WriteRefusesLinksWithoutReplacingThem) {
  for (const auto& c : cases) {
    const auto written = write_config(os, at(c.path), "new");
    ASSERT_FALSE(written) << c.name;
    EXPECT_EQ(written.error(), link_message(at(c.refused))) << c.name;
  }
  EXPECT_EQ(os.count(Op::CreateExclusive), 0u);
  expect_untouched();
}

TEST_F(LinkTest, LinksAboveTheParentAreNotExamined) {
  write_file(at("real/sub/settings.json"), "deep");
  const auto text = read_config(os, at("dir-link/sub/settings.json"));
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(text->value_or(""), "deep");
}

// --- writing

TEST_F(GuardedIoTest, WriteCreatesMissingDirectories) {
  const std::string path = at("a/b/c/settings.json");
  ASSERT_TRUE(write_config(os, path, "{\"k\": 1}\n"));
  EXPECT_EQ(testing::read_file(path), "{\"k\": 1}\n");
  EXPECT_EQ(list_dir(at("a/b/c")), std::vector<std::string>{"settings.json"});
}

TEST_F(GuardedIoTest, WriteReplacesTheTargetWithExactlyTheGivenBytes) {
  const std::string path = at("settings.json");
  write_file(path, "old text that is longer than the new one");
  const std::string text = "\xEF\xBB\xBF{\r\n  \"a\": \"中\"\r\n}";
  ASSERT_TRUE(write_config(os, path, text));
  EXPECT_EQ(testing::read_file(path), text);
  EXPECT_EQ(list_dir(home.path()), std::vector<std::string>{"settings.json"});
}

TEST_F(GuardedIoTest, WriteFlushesTheTemporaryFileBeforeReplacing) {
  const std::string path = at("settings.json");
  ASSERT_TRUE(write_config(os, path, "{}"));
  std::vector<testing::Call> steps;
  for (const auto& call : os.calls()) {
    if (call.op == Op::CreateExclusive || call.op == Op::WriteAll || call.op == Op::Flush ||
        call.op == Op::ReplaceFile || call.op == Op::RemoveFile) {
      steps.push_back(call);
    }
  }
  ASSERT_EQ(steps.size(), 4u);
  const std::string temporary = steps[0].path;
  EXPECT_EQ(platform::parent(temporary), home.path());
  EXPECT_TRUE(is_temporary_name(testing::native_path(temporary).filename().string())) << temporary;
  const std::vector<testing::Call> expected = {{Op::CreateExclusive, temporary},
                                               {Op::WriteAll, temporary},
                                               {Op::Flush, temporary},
                                               {Op::ReplaceFile, path}};
  EXPECT_EQ(steps, expected);
}

TEST_F(GuardedIoTest, PathWithoutParentIsInvalid) {
#ifdef _WIN32
  const char* root = "C:\\";
#else
  const char* root = "/";
#endif
  for (const char* path : {"settings.json", root}) {
    const auto written = write_config(os, path, "{}");
    ASSERT_FALSE(written) << path;
    EXPECT_EQ(written.error(), "配置路径无效。") << path;
  }
}

TEST_F(GuardedIoTest, ParentThatIsARegularFileGetsNoTemporaryFile) {
  write_file(at("plain"), "x");
  const auto written = write_config(os, at("plain/settings.json"), "{}");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "无法创建临时配置文件。");
  EXPECT_EQ(testing::read_file(at("plain")), "x");
}

TEST_F(GuardedIoTest, DirectoryThatCannotBeCreated) {
  write_file(at("plain"), "x");
  const auto written = write_config(os, at("plain/sub/settings.json"), "{}");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "无法创建 " + at("plain/sub") + "。");
}

TEST_F(GuardedIoTest, TakenNamesAreDrawnAgain) {
  os.take_names(testing::nth_call(1));
  os.take_names(testing::nth_call(2));
  ASSERT_TRUE(write_config(os, at("settings.json"), "{}"));
  EXPECT_EQ(os.count(Op::CreateExclusive), 3u);
  EXPECT_EQ(list_dir(home.path()), std::vector<std::string>{"settings.json"});
}

TEST_F(GuardedIoTest, GivesUpAfter65536TakenNames) {
  write_file(at("settings.json"), "old");
  os.take_names();
  const auto written = write_config(os, at("settings.json"), "new");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "无法创建临时配置文件。");
  const auto attempts = os.calls_of(Op::CreateExclusive);
  EXPECT_EQ(attempts.size(), 65'536u);
  EXPECT_TRUE(std::all_of(attempts.begin(), attempts.end(), [](const testing::Call& call) {
    return is_temporary_name(testing::native_path(call.path).filename().string());
  }));
  EXPECT_EQ(testing::read_file(at("settings.json")), "old");
}

struct WriteFaultCase {
  Op op;
  std::function<std::string(const std::string& path)> message;
};

TEST_F(GuardedIoTest, FailedWritesLeaveTheTargetAndNoTemporaryFile) {
  const std::vector<WriteFaultCase> cases = {
      {Op::CreateExclusive, [](const auto&) { return std::string("无法创建临时配置文件。"); }},
      {Op::WriteAll, [](const auto&) { return std::string("写入临时配置失败。"); }},
      {Op::Flush, [](const auto&) { return std::string("写入临时配置失败。"); }},
      {Op::ReplaceFile,
       [](const auto& path) { return "无法替换 " + path + "，请关闭占用文件的程序后重试。"; }},
  };
  const std::string path = at("settings.json");
  for (const auto& c : cases) {
    write_file(path, "old");
    FaultPlatform fresh(home.path());
    fresh.fail(c.op);
    const auto written = write_config(fresh, path, "new");
    ASSERT_FALSE(written) << static_cast<int>(c.op);
    EXPECT_EQ(written.error(), c.message(path));
    EXPECT_EQ(testing::read_file(path), "old");
    EXPECT_EQ(list_dir(home.path()), std::vector<std::string>{"settings.json"});
  }
}

// A new directory or a rename whose flush failed (an I/O error, a full disk)
// may not survive a power cut: that is a failed write, never passed over.
TEST_F(GuardedIoTest, FailedFlushOfADirectoryIsAFailedWrite) {
  const std::string path = at("d/settings.json");
  {
    FaultPlatform failing(home.path());
    failing.fail_after(Op::CreateDirectories);
    const auto made = write_config(failing, path, "new");
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), "无法创建 " + at("d") + "。");
  }
  FaultPlatform failing(home.path());
  failing.fail_after(Op::ReplaceFile);
  const auto written = write_config(failing, path, "new");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "无法将 " + path + " 写入磁盘。");
  EXPECT_EQ(list_dir(at("d")), std::vector<std::string>{"settings.json"});
}

TEST_F(GuardedIoTest, FailedDeletionOfTheTemporaryFileIsTriedAgain) {
  const std::string path = at("settings.json");
  write_file(path, "old");
  os.fail(Op::Flush);
  os.fail(Op::RemoveFile, testing::nth_call(1));
  const auto written = write_config(os, path, "new");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "写入临时配置失败。");
  EXPECT_EQ(list_dir(home.path()), std::vector<std::string>{"settings.json"});
}

// --- writing a client file: compared right before and right after the replace

TEST_F(GuardedIoTest, ClientFileChangedBeforeTheSwapIsNotReplaced) {
  const std::string path = at("settings.json");
  write_file(path, "edited");
  const auto written = write_config(os, path, "new", Expected{"old", "changed meanwhile"});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "changed meanwhile");
  EXPECT_EQ(os.count(Op::SwapFile), 0u);
  EXPECT_EQ(testing::read_file(path), "edited");
  EXPECT_EQ(list_dir(home.path()), std::vector<std::string>{"settings.json"});
}

// The replaced file, kept under a temporary name of ours, goes once it has
// been compared.
TEST_F(GuardedIoTest, ClientFileIsSwappedInAndTheReplacedOneRemoved) {
  const std::string path = at("settings.json");
  write_file(path, "old");
  ASSERT_TRUE(write_config(os, path, "new", Expected{"old", "changed meanwhile"}));
  EXPECT_EQ(testing::read_file(path), "new");
  const auto swaps = os.calls_of(Op::SwapFile);
  const auto removals = os.calls_of(Op::RemoveFile);
  ASSERT_EQ(swaps.size(), 1u);
  ASSERT_EQ(removals.size(), 1u);
  EXPECT_EQ(swaps[0].path, path);
  EXPECT_TRUE(is_temporary_name(testing::native_path(removals[0].path).filename().string()));
  EXPECT_EQ(os.count(Op::ReplaceFile), 0u);
  EXPECT_EQ(list_dir(home.path()), std::vector<std::string>{"settings.json"});
}

TEST_F(GuardedIoTest, FailedSwapsLeaveNoTemporaryFile) {
  struct Case {
    const char* name;
    std::function<void(FaultPlatform&)> arrange;
    std::string message;
    std::string left;  // the target afterwards
  };
  const std::string path = at("settings.json");
  const std::vector<Case> cases = {
      {"the swap fails", [](FaultPlatform& os) { os.fail(Op::SwapFile); },
       "无法替换 " + path + "，请关闭占用文件的程序后重试。", "old"},
      {"the swap is not made durable", [](FaultPlatform& os) { os.fail_after(Op::SwapFile); },
       "无法将 " + path + " 写入磁盘。", "new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(path, "old");
    FaultPlatform fresh(home.path());
    c.arrange(fresh);
    const auto written = write_config(fresh, path, "new", Expected{"old", "changed meanwhile"});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), c.message);
    EXPECT_EQ(testing::read_file(path), c.left);
    EXPECT_EQ(list_dir(home.path()), std::vector<std::string>{"settings.json"});
  }
}

// --- directories and existence

TEST_F(GuardedIoTest, EnsureDirAcceptsAnythingThatExists) {
  write_file(at("plain"), "x");
  EXPECT_TRUE(ensure_dir(os, at("plain")));
  EXPECT_TRUE(ensure_dir(os, home.path()));
  EXPECT_EQ(os.count(Op::CreateDirectories), 0u);
}

TEST_F(GuardedIoTest, EnsureDirRefusesALink) {
  fs::create_directories(testing::native_path(at("real")));
  TARVOX_SYMLINK_OR_SKIP(at("real"), at("link"));
  const auto made = ensure_dir(os, at("link"));
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), link_message(at("link")));
}

TEST_F(GuardedIoTest, EnsureDirFailure) {
  os.fail(Op::CreateDirectories);
  const auto made = ensure_dir(os, at("new"));
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), "无法创建 " + at("new") + "。");
}

TEST_F(GuardedIoTest, PathExistsFollowsLinks) {
  write_file(at("file"), "x");
  TARVOX_SYMLINK_OR_SKIP(at("file"), at("link"));
  TARVOX_SYMLINK_OR_SKIP(at("nowhere"), at("dangling"));
  EXPECT_TRUE(path_exists(os, at("file")));
  EXPECT_TRUE(path_exists(os, at("link")));
  EXPECT_FALSE(path_exists(os, at("dangling")));
  EXPECT_FALSE(path_exists(os, at("missing")));
}

// --- the system's operations underneath

TEST_F(GuardedIoTest, ModifiedSecondsAreFlooredAndNoneBefore1970) {
  const std::string path = at("file");
  write_file(path, "x");
  const auto modified_after = [&](std::int64_t seconds, std::int64_t nanoseconds) {
    EXPECT_TRUE(testing::set_modified(path, seconds, nanoseconds));
    platform::SystemPlatform system;
    return system.metadata(path, nullptr).value().modified_seconds;
  };
  EXPECT_EQ(modified_after(1'234'567'890, 999'999'999), 1'234'567'890);
  EXPECT_EQ(modified_after(0, 0), 0);
  EXPECT_EQ(modified_after(-1, 500'000'000), std::nullopt);
}

TEST_F(GuardedIoTest, ExclusiveCreateReportsATakenName) {
  write_file(at("taken"), "x");
  platform::SystemPlatform system;
  EXPECT_EQ(system.create_exclusive(at("taken")).outcome, platform::CreateOutcome::NameTaken);
  EXPECT_EQ(system.create_exclusive(at("missing/name")).outcome, platform::CreateOutcome::Failed);
  EXPECT_EQ(testing::read_file(at("taken")), "x");
}

}  // namespace
}  // namespace tarvox
