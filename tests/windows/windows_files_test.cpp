// The guarded file operations on the Windows file system: replace-by-rename
// and what Windows refuses, reads that must never block, metadata and links.

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "storage/guarded_io.h"
#include "support/disk_fixtures.h"
#include "windows_links.h"
#include "windows_test_support.h"

namespace tarvox {
namespace {

using platform::MetadataError;
using testing::TempFolder;

std::string cannot_replace(const std::string& path) {
  return "无法替换 " + path + "，请关闭占用文件的程序后重试。";
}

std::string link_message(const std::string& path) { return path + " 是符号链接，首版不会修改它。"; }

std::vector<std::string> names_in(const testing::fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : testing::fs::directory_iterator(directory)) {
    names.push_back(testing::narrow(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

DWORD attributes_of(const testing::fs::path& path) { return ::GetFileAttributesW(path.c_str()); }

class WindowsFilesTest : public ::testing::Test {
 protected:
  TempFolder folder;
  platform::SystemPlatform os;
};

TEST_F(WindowsFilesTest, AWriteLeavesExactlyTheBytesInAPlainFileAndNoTemporaryOne) {
  const std::string path = folder.at(L"settings.json");
  testing::write_file(folder.path() / L"settings.json", "old");
  ASSERT_TRUE(write_config(os, path, "{\r\n}\n"));
  EXPECT_EQ(testing::read_file(folder.path() / L"settings.json"), "{\r\n}\n");
  // The temporary attribute of the file it came from is not carried over.
  EXPECT_EQ(attributes_of(folder.path() / L"settings.json") & FILE_ATTRIBUTE_TEMPORARY, 0u);
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"settings.json"});
}

TEST_F(WindowsFilesTest, AReadOnlyTargetIsRefusedAndStaysAsItWas) {
  const testing::fs::path target = folder.path() / L"config.toml";
  testing::write_file(target, "model = \"old\"\n");
  ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
  const auto written = write_config(os, testing::narrow(target), "model = \"new\"\n");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), cannot_replace(testing::narrow(target)));
  EXPECT_EQ(testing::read_file(target), "model = \"old\"\n");
  EXPECT_NE(attributes_of(target) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"config.toml"});
}

TEST_F(WindowsFilesTest, ATargetAnotherProgramHoldsWithoutDeleteSharingIsRefused) {
  const testing::fs::path target = folder.path() / L"auth.json";
  testing::write_file(target, "{}");
  const HANDLE held = ::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const auto written = write_config(os, testing::narrow(target), "{\"new\":1}");
  ::CloseHandle(held);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), cannot_replace(testing::narrow(target)));
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"auth.json"});
  // Once the other program lets go, the same write goes through.
  EXPECT_TRUE(write_config(os, testing::narrow(target), "{\"new\":1}"));
  EXPECT_EQ(testing::read_file(target), "{\"new\":1}");
}

TEST_F(WindowsFilesTest, ExclusiveCreationTellsATakenNameFromAFailure) {
  testing::write_file(folder.path() / L".tmpAAAAAA", "");
  EXPECT_EQ(os.create_exclusive(folder.at(L".tmpAAAAAA")).outcome,
            platform::CreateOutcome::NameTaken);
  EXPECT_EQ(os.create_exclusive(folder.at(L"missing\\.tmpAAAAAA")).outcome,
            platform::CreateOutcome::Failed);
  EXPECT_EQ(os.create_exclusive(folder.at(L".tmpBBBBBB")).outcome,
            platform::CreateOutcome::Created);
}

TEST_F(WindowsFilesTest, ATemporaryFileCarriesTheTemporaryAttribute) {
  if (testing::under_wine()) GTEST_SKIP() << "Wine keeps no temporary attribute on its files";
  ASSERT_EQ(os.create_exclusive(folder.at(L".tmpBBBBBB")).outcome,
            platform::CreateOutcome::Created);
  EXPECT_NE(attributes_of(folder.path() / L".tmpBBBBBB") & FILE_ATTRIBUTE_TEMPORARY, 0u);
}

// A named pipe whose server waits for a client: a read that opened it and
// waited for data would never return.
class WaitingPipe {
 public:
  WaitingPipe()
      : name_(L"\\\\.\\pipe\\tarvox-test-" + std::to_wstring(::GetCurrentProcessId())),
        server_(::CreateNamedPipeW(name_.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 2, 0, 0, 0,
                                   nullptr)) {}
  ~WaitingPipe() {
    if (server_ != INVALID_HANDLE_VALUE) ::CloseHandle(server_);
  }
  WaitingPipe(const WaitingPipe&) = delete;
  WaitingPipe& operator=(const WaitingPipe&) = delete;

  bool valid() const { return server_ != INVALID_HANDLE_VALUE; }
  std::string path() const { return platform::to_wtf8(name_); }

 private:
  std::wstring name_;
  HANDLE server_;
};

TEST_F(WindowsFilesTest, OnlyRegularFilesAreRead) {
  const WaitingPipe pipe;
  ASSERT_TRUE(pipe.valid());
  testing::fs::create_directory(folder.path() / L"folder");
  for (const std::string& path : {pipe.path(), std::string("NUL"), folder.at(L"folder")}) {
    EXPECT_FALSE(os.read_file(path, MAX_CONFIG_BYTES)) << path;
  }
  testing::write_file(folder.path() / L"five", "12345");
  EXPECT_EQ(os.read_file(folder.at(L"five"), 3), "1234");
  EXPECT_EQ(os.read_file(folder.at(L"five"), 5), "12345");
}

TEST_F(WindowsFilesTest, WhatDoesNotExistIsNotFoundAndOtherFailuresAreNot) {
  testing::write_file(folder.path() / L"file", "x");
  const struct {
    std::string path;
    MetadataError error;
  } cases[] = {
      {folder.at(L"missing.json"), MetadataError::NotFound},
      {folder.at(L"missing\\settings.json"), MetadataError::NotFound},
      {"\\\\?\\" + folder.at(L"missing.json"), MetadataError::NotFound},
      {folder.at(L"bad|name"), MetadataError::Other},
  };
  for (const auto& expected : cases) {
    // Starts as the other answer, so the call must give its own.
    auto error =
        expected.error == MetadataError::NotFound ? MetadataError::Other : MetadataError::NotFound;
    EXPECT_FALSE(os.metadata(expected.path, &error)) << expected.path;
    EXPECT_EQ(error, expected.error) << expected.path;
  }
}

TEST_F(WindowsFilesTest, MetadataGivesSizeKindAndWholeSecondsSince1970) {
  const testing::fs::path file = folder.path() / L"sized";
  testing::write_file(file, std::string(70'000, 'x'));
  for (const std::int64_t seconds :
       {std::int64_t{0}, std::int64_t{1'000'000'000}, std::int64_t{-1}}) {
    // Just short of the next second: whole seconds are the floor.
    ASSERT_TRUE(testing::set_modified(testing::narrow(file), seconds, 999'999'900));
    const auto metadata = os.metadata(testing::narrow(file), nullptr);
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->size, 70'000u);
    EXPECT_FALSE(metadata->is_directory);
    EXPECT_EQ(metadata->modified_seconds,
              seconds >= 0 ? std::optional<std::int64_t>(seconds) : std::nullopt);
  }
  const auto directory = os.metadata(testing::narrow(folder.path()), nullptr);
  ASSERT_TRUE(directory);
  EXPECT_TRUE(directory->is_directory);
}

TEST_F(WindowsFilesTest, DirectoriesAreCreatedWithEveryMissingParent) {
  EXPECT_TRUE(os.create_directories(folder.at(L"a") + "\\b/c\\d"));
  EXPECT_TRUE(testing::fs::is_directory(folder.path() / L"a" / L"b" / L"c" / L"d"));
  EXPECT_TRUE(os.create_directories(folder.at(L"a")));
  testing::write_file(folder.path() / L"plain", "");
  EXPECT_FALSE(os.create_directories(folder.at(L"plain\\below")));
}

TEST_F(WindowsFilesTest, ListingGivesEveryNameButTheDots) {
  testing::write_file(folder.path() / L"\x8BBE\x7F6E.json", "");
  testing::fs::create_directory(folder.path() / L"anthropic.claude-code-2.0.1");
  auto names = os.list_directory(testing::narrow(folder.path()));
  ASSERT_TRUE(names);
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"anthropic.claude-code-2.0.1",
                                              "\xE8\xAE\xBE\xE7\xBD\xAE.json"}));
  EXPECT_FALSE(os.list_directory(folder.at(L"missing")));
  EXPECT_FALSE(os.list_directory(folder.at(L"\x8BBE\x7F6E.json")));
}

class WindowsLinkTest : public WindowsFilesTest {
 protected:
  void SetUp() override {
    if (!made.kind()) GTEST_SKIP() << "this system can make neither a junction nor a symbolic link";
    std::cout << "the link is a " << *made.kind() << "\n";
  }

  testing::fs::path link = folder.path() / L".claude";
  testing::DirectoryLink made{link, folder.path() / L"elsewhere"};
};

TEST_F(WindowsLinkTest, ADirectoryLinkIsALinkAndWhatItLeadsToIsNot) {
  EXPECT_TRUE(os.is_link(testing::narrow(link)));
  EXPECT_FALSE(os.is_link(folder.at(L"elsewhere")));
  EXPECT_FALSE(os.is_link(folder.at(L"elsewhere\\settings.json")));
  EXPECT_FALSE(os.is_link(folder.at(L"missing")));
}

TEST_F(WindowsLinkTest, NothingIsReadOrWrittenThroughIt) {
  testing::write_file(folder.path() / L"elsewhere" / L"settings.json", "{}");
  const std::string settings = testing::narrow(link / L"settings.json");
  const auto read = read_config(os, settings);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), link_message(testing::narrow(link)));
  const auto written = write_config(os, settings, "{\"changed\":true}");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), link_message(testing::narrow(link)));
  EXPECT_EQ(testing::read_file(folder.path() / L"elsewhere" / L"settings.json"), "{}");
}

}  // namespace
}  // namespace tarvox
