// The user and the environment on Windows: variables read as UTF-16 and
// carried as WTF-8 into paths, the profile known folder, and the Windows
// defaults and absolute-path rule of the locations.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/wtf8.h"
#include "storage/guarded_io.h"
#include "storage/locations.h"
#include "windows_test_support.h"

namespace tarvox {
namespace {

using platform::to_utf16;
using platform::to_wtf8;
using testing::ScopedVariable;
using testing::TempFolder;

constexpr wchar_t kLoneSurrogate = 0xD800;

class WindowsEnvironmentTest : public ::testing::Test {
 protected:
  TempFolder folder;
  platform::SystemPlatform os;
  // Wine sets APPDATA and LOCALAPPDATA for every program: each test starts
  // without any of the overrides.
  ScopedVariable claude{L"CLAUDE_CONFIG_DIR", std::nullopt};
  ScopedVariable codex{L"CODEX_HOME", std::nullopt};
  ScopedVariable local{L"LOCALAPPDATA", std::nullopt};
  ScopedVariable roaming{L"APPDATA", std::nullopt};
};

TEST_F(WindowsEnvironmentTest, VariablesAreReadWhateverTheirLengthAndContent) {
  const std::wstring long_value(5'000, L'x');
  const std::wstring astral = L"\xD83D\xDE00 \x4E2D";
  const ScopedVariable empty(L"TARVOX_TEST_EMPTY", L"");
  const ScopedVariable longer(L"TARVOX_TEST_LONG", long_value);
  const ScopedVariable wide(L"TARVOX_TEST_ASTRAL", astral);
  EXPECT_EQ(os.env("TARVOX_TEST_UNSET"), std::nullopt);
  EXPECT_EQ(os.env("TARVOX_TEST_EMPTY"), "");
  EXPECT_EQ(os.env("tarvox_test_long"), to_wtf8(long_value));
  EXPECT_EQ(os.env("TARVOX_TEST_ASTRAL"), "\xF0\x9F\x98\x80 \xE4\xB8\xAD");
}

TEST_F(WindowsEnvironmentTest, ALoneSurrogateInAVariableReachesThePathUnchanged) {
  const std::wstring value = folder.path().wstring() + L"\\co" + kLoneSurrogate + L"dex";
  const ScopedVariable set(L"CODEX_HOME", value);
  const auto locations = resolve_locations(os);
  ASSERT_TRUE(locations) << locations.error();
  EXPECT_EQ(locations->codex_dir, to_wtf8(value));
  EXPECT_EQ(to_utf16(path_of(*locations, FileKind::CodexConfig)), value + L"\\config.toml");
}

TEST_F(WindowsEnvironmentTest, AFolderNamedWithALoneSurrogateIsWrittenAndListedUnchanged) {
  const std::wstring name = std::wstring(L"co") + kLoneSurrogate + L"dex";
  if (!::CreateDirectoryW((folder.path() / (name + L"-probe")).c_str(), nullptr)) {
    GTEST_SKIP() << "this file system cannot hold a name with a lone surrogate (Wine's Unix "
                    "names are UTF-8)";
  }
  const std::string codex_dir = to_wtf8((folder.path() / name).wstring());
  ASSERT_TRUE(write_config(os, codex_dir + "\\config.toml", "model = \"m\"\n"));
  const auto names = os.list_directory(testing::narrow(folder.path()));
  ASSERT_TRUE(names);
  EXPECT_NE(std::find(names->begin(), names->end(), to_wtf8(name)), names->end());
  EXPECT_EQ(read_config(os, codex_dir + "\\config.toml").value(), "model = \"m\"\n");
}

TEST_F(WindowsEnvironmentTest, TheProfileIsTheKnownFolderAndNoVariable) {
  const auto profile = os.profile_dir();
  ASSERT_TRUE(profile);
  EXPECT_TRUE(platform::windows_is_absolute(*profile)) << *profile;
  const ScopedVariable moved(L"USERPROFILE", folder.path().wstring());
  EXPECT_EQ(os.profile_dir(), profile);
}

TEST_F(WindowsEnvironmentTest, WithoutOverridesEverythingLiesUnderTheProfile) {
  const auto locations = resolve_locations(os);
  ASSERT_TRUE(locations) << locations.error();
  const std::string& home = locations->home;
  EXPECT_EQ(locations->claude_dir, home + "\\.claude");
  EXPECT_EQ(locations->claude_desktop_dir, home + "\\AppData/Local\\Claude");
  EXPECT_EQ(locations->claude_3p_dir, home + "\\AppData/Local\\Claude-3p");
  EXPECT_EQ(locations->vscode_settings_file, home + "\\AppData/Roaming\\Code/User/settings.json");
  EXPECT_EQ(locations->codex_dir, home + "\\.codex");
  EXPECT_EQ(locations->app_dir, home + "\\.tarvox-connect");
}

TEST_F(WindowsEnvironmentTest, AnOverrideMustBeAbsoluteTheWindowsWay) {
  const struct {
    const wchar_t* name;
    const wchar_t* value;
    std::optional<std::string> message;
  } cases[] = {
      {L"CODEX_HOME", L"relative\\dir", "CODEX_HOME 必须是绝对路径。"},
      {L"LOCALAPPDATA", L"\\data", "LOCALAPPDATA 必须是绝对路径。"},
      {L"LOCALAPPDATA", L"D:data", "LOCALAPPDATA 必须是绝对路径。"},
      {L"APPDATA", L"/roam", "APPDATA 必须是绝对路径。"},
      {L"LOCALAPPDATA", L"D:\\data", std::nullopt},
      {L"CODEX_HOME", L"\\\\server\\share\\codex", std::nullopt},
      {L"CLAUDE_CONFIG_DIR", L"\\\\?\\C:\\claude", std::nullopt},
  };
  for (const auto& expected : cases) {
    const ScopedVariable set(expected.name, expected.value);
    const auto locations = resolve_locations(os);
    if (expected.message) {
      ASSERT_FALSE(locations) << to_wtf8(expected.value);
      EXPECT_EQ(locations.error(), *expected.message);
    } else {
      EXPECT_TRUE(locations) << locations.error();
    }
  }
}

}  // namespace
}  // namespace tarvox
