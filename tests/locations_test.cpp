#include "storage/locations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "support/fault_platform.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

using testing::FaultPlatform;
using testing::Op;
using testing::TempHome;

class LocationsTest : public ::testing::Test {
 protected:
  Result<ConfigLocations> resolve(const std::map<std::string, std::string>& environment) {
    for (const auto& [name, value] : environment) os.set_env(name, value);
    return resolve_locations(os);
  }

  TempHome home;
  FaultPlatform os{home.path()};
};

TEST_F(LocationsTest, WithoutOverridesEverythingDerivesFromTheProfile) {
  const auto locations = resolve({});
  ASSERT_TRUE(locations) << locations.error();
  const ConfigLocations expected = home.locations();
  EXPECT_EQ(locations->home, home.path());
  EXPECT_EQ(locations->claude_dir, expected.claude_dir);
  EXPECT_EQ(locations->claude_desktop_dir, expected.claude_desktop_dir);
  EXPECT_EQ(locations->claude_3p_dir, expected.claude_3p_dir);
  EXPECT_EQ(locations->vscode_settings_file, expected.vscode_settings_file);
  EXPECT_EQ(locations->codex_dir, expected.codex_dir);
  EXPECT_EQ(locations->app_dir, expected.app_dir);
}

TEST_F(LocationsTest, ResolvingCreatesNothingOnDisk) {
  ASSERT_TRUE(resolve({}));
  EXPECT_TRUE(testing::list_dir(home.path()).empty());
}

TEST_F(LocationsTest, MissingProfileIsFatal) {
  os.set_profile(std::nullopt);
  const auto locations = resolve({{"HOME", "/home/ann"}});
  ASSERT_FALSE(locations);
  EXPECT_EQ(locations.error(), "无法找到用户目录，配置尚未写入。");
}

struct OverrideCase {
  std::string name;
  std::map<std::string, std::string> environment;
  // Members expected to differ from the defaults; all others keep theirs.
  std::map<std::string, std::string> changed;
};

std::map<std::string, std::string> members(const ConfigLocations& l) {
  return {{"home", l.home},
          {"claude_dir", l.claude_dir},
          {"claude_desktop_dir", l.claude_desktop_dir},
          {"claude_3p_dir", l.claude_3p_dir},
          {"vscode_settings_file", l.vscode_settings_file},
          {"codex_dir", l.codex_dir},
          {"app_dir", l.app_dir}};
}

TEST_F(LocationsTest, OverridesReplaceOnlyTheirMembers) {
  const std::vector<OverrideCase> cases = {
      {"empty counts as unset", {{"CLAUDE_CONFIG_DIR", ""}, {"CODEX_HOME", ""}}, {}},
      {"used unchanged", {{"CLAUDE_CONFIG_DIR", "/data//claude/./"}},
       {{"claude_dir", "/data//claude/./"}}},
      {"not valid Unicode", {{"CODEX_HOME", "/data/\xFF"}}, {{"codex_dir", "/data/\xFF"}}},
      {"local base", {{"LOCALAPPDATA", "/data"}},
       {{"claude_desktop_dir", "/data/Claude"}, {"claude_3p_dir", "/data/Claude-3p"}}},
      {"trailing separator not doubled", {{"LOCALAPPDATA", "/x/"}},
       {{"claude_desktop_dir", "/x/Claude"}, {"claude_3p_dir", "/x/Claude-3p"}}},
      {"roaming base", {{"APPDATA", "/roam"}},
       {{"vscode_settings_file", "/roam/Code/User/settings.json"}}},
      {"XDG_CONFIG_HOME moves both bases", {{"XDG_CONFIG_HOME", "/xdg"}},
       {{"claude_desktop_dir", "/xdg/Claude"},
        {"claude_3p_dir", "/xdg/Claude-3p"},
        {"vscode_settings_file", "/xdg/Code/User/settings.json"}}},
      {"relative XDG_CONFIG_HOME ignored", {{"XDG_CONFIG_HOME", "xdg"}}, {}},
      {"overrides beat XDG_CONFIG_HOME",
       {{"XDG_CONFIG_HOME", "/xdg"}, {"LOCALAPPDATA", "/local"}, {"APPDATA", "/roam"}},
       {{"claude_desktop_dir", "/local/Claude"},
        {"claude_3p_dir", "/local/Claude-3p"},
        {"vscode_settings_file", "/roam/Code/User/settings.json"}}},
      {"nothing moves the home or the app dir",
       {{"CLAUDE_CONFIG_DIR", "/a"}, {"CODEX_HOME", "/b"}, {"LOCALAPPDATA", "/c"},
        {"APPDATA", "/d"}, {"HOME", "/elsewhere"}},
       {{"claude_dir", "/a"},
        {"codex_dir", "/b"},
        {"claude_desktop_dir", "/c/Claude"},
        {"claude_3p_dir", "/c/Claude-3p"},
        {"vscode_settings_file", "/d/Code/User/settings.json"}}},
  };
  for (const auto& c : cases) {
    FaultPlatform fresh(home.path());
    for (const auto& [name, value] : c.environment) fresh.set_env(name, value);
    const auto locations = resolve_locations(fresh);
    ASSERT_TRUE(locations) << c.name << ": " << locations.error();
    auto expected = members(home.locations());
    for (const auto& [member, value] : c.changed) expected[member] = value;
    EXPECT_EQ(members(*locations), expected) << c.name;
  }
}

struct RefusalCase {
  std::map<std::string, std::string> environment;
  std::string message;
};

TEST_F(LocationsTest, TheFirstRelativeOverrideIsRefused) {
  const std::vector<RefusalCase> cases = {
      {{{"CODEX_HOME", "relative/dir"}}, "CODEX_HOME 必须是绝对路径。"},
      {{{"CODEX_HOME", "relative/dir"}, {"CLAUDE_CONFIG_DIR", "relative"}},
       "CLAUDE_CONFIG_DIR 必须是绝对路径。"},
      {{{"LOCALAPPDATA", "data"}, {"APPDATA", "roam"}}, "LOCALAPPDATA 必须是绝对路径。"},
      {{{"APPDATA", "./roam"}}, "APPDATA 必须是绝对路径。"},
      {{{"CLAUDE_CONFIG_DIR", R"(C:\claude)"}}, "CLAUDE_CONFIG_DIR 必须是绝对路径。"},
  };
  for (const auto& c : cases) {
    FaultPlatform fresh(home.path());
    for (const auto& [name, value] : c.environment) fresh.set_env(name, value);
    const auto locations = resolve_locations(fresh);
    ASSERT_FALSE(locations) << c.message;
    EXPECT_EQ(locations.error(), c.message);
  }
}

TEST_F(LocationsTest, VariablesAfterTheFailingOneAreNotRead) {
  ASSERT_FALSE(resolve({{"CLAUDE_CONFIG_DIR", "relative"}}));
  std::vector<std::string> read;
  for (const auto& call : os.calls_of(Op::Env)) read.push_back(call.path);
  EXPECT_EQ(std::count(read.begin(), read.end(), "CLAUDE_CONFIG_DIR"), 1);
  for (const char* later : {"CODEX_HOME", "LOCALAPPDATA", "APPDATA"}) {
    EXPECT_EQ(std::count(read.begin(), read.end(), later), 0) << later;
  }
}

// The Windows meaning of the same rules, on the examples of the Windows product.
TEST(WindowsLocations, ExamplesOfTheWindowsRules) {
  EXPECT_TRUE(platform::windows_is_absolute(R"(D:\data)"));
  EXPECT_TRUE(platform::windows_is_absolute(R"(\\server\share\x)"));
  EXPECT_TRUE(platform::windows_is_absolute(R"(\\?\C:\x)"));
  EXPECT_TRUE(platform::windows_is_absolute(R"(\\.\x)"));
  EXPECT_FALSE(platform::windows_is_absolute(R"(\data)"));
  EXPECT_FALSE(platform::windows_is_absolute("C:x"));
  EXPECT_FALSE(platform::windows_is_absolute(R"(relative\dir)"));

  EXPECT_EQ(platform::windows_join(R"(D:\data)", "Claude"), R"(D:\data\Claude)");
  EXPECT_EQ(platform::windows_join(R"(D:\data)", "Claude-3p"), R"(D:\data\Claude-3p)");
  EXPECT_EQ(platform::windows_join(R"(D:\roam)", "Code/User/settings.json"),
            R"(D:\roam\Code/User/settings.json)");
  EXPECT_EQ(platform::windows_join(R"(D:\x\)", "Claude"), R"(D:\x\Claude)");
  EXPECT_EQ(platform::windows_join(R"(E:\codex)", "tarvox-models.json"),
            R"(E:\codex\tarvox-models.json)");
  EXPECT_EQ(platform::windows_join(R"(C:\Users\ann\AppData/Local)", "Claude"),
            R"(C:\Users\ann\AppData/Local\Claude)");
}

TEST(PosixProfile, HomeWhenAbsoluteElseThePasswordDatabase) {
  FaultPlatform os;
  const auto from_database = os.platform::SystemPlatform::profile_dir();
  ASSERT_TRUE(from_database);
  EXPECT_TRUE(platform::posix_is_absolute(*from_database));

  os.set_env("HOME", "relative/home");
  EXPECT_EQ(os.platform::SystemPlatform::profile_dir(), from_database);
  os.set_env("HOME", "");
  EXPECT_EQ(os.platform::SystemPlatform::profile_dir(), from_database);
  os.set_env("HOME", "/home/ann");
  EXPECT_EQ(os.platform::SystemPlatform::profile_dir(), "/home/ann");
}

struct PathOfCase {
  FileKind kind;
  std::string path;
};

TEST(PathOf, EveryKindHasItsPath) {
  ConfigLocations l;
  l.claude_dir = "/c";
  l.claude_desktop_dir = "/d";
  l.claude_3p_dir = "/p";
  l.vscode_settings_file = "/v/settings.json";
  l.codex_dir = "/x";
  l.app_dir = "/app";
  const std::vector<PathOfCase> cases = {
      {FileKind::ClaudeSettings, "/c/settings.json"},
      {FileKind::ClaudeDesktopConfig, "/d/claude_desktop_config.json"},
      {FileKind::ClaudeThreepConfig, "/p/claude_desktop_config.json"},
      {FileKind::ClaudeDesktopProfile,
       "/p/configLibrary/761c488f-5a98-4c98-bac9-8b667c5be40a.json"},
      {FileKind::ClaudeDesktopMeta, "/p/configLibrary/_meta.json"},
      {FileKind::ClaudeVscode, "/v/settings.json"},
      {FileKind::CodexConfig, "/x/config.toml"},
      {FileKind::CodexAuth, "/x/auth.json"},
      {FileKind::CodexCatalog, "/x/tarvox-models.json"},
  };
  ASSERT_EQ(cases.size(), kAllFileKinds.size());
  for (const auto& c : cases) EXPECT_EQ(path_of(l, c.kind), c.path);
}

TEST(PathOf, CodexCatalogFollowsCodexHome) {
  FaultPlatform os("/home/ann");
  os.set_env("CODEX_HOME", "/e/codex");
  const auto locations = resolve_locations(os);
  ASSERT_TRUE(locations);
  EXPECT_EQ(path_of(*locations, FileKind::CodexCatalog), "/e/codex/tarvox-models.json");
}

struct ClientPathCase {
  Client client;
  FileKind primary;
  std::string backup;
  std::string pending;
};

TEST(ClientPaths, PrimaryFileAndRecords) {
  ConfigLocations l;
  l.app_dir = "/h/.tarvox-connect";
  const std::vector<ClientPathCase> cases = {
      {Client::Claude, FileKind::ClaudeSettings, "/h/.tarvox-connect/claude.backup.json",
       "/h/.tarvox-connect/claude.pending.json"},
      {Client::Codex, FileKind::CodexConfig, "/h/.tarvox-connect/codex.backup.json",
       "/h/.tarvox-connect/codex.pending.json"},
      {Client::CodexDesktop, FileKind::CodexConfig, "/h/.tarvox-connect/codex.backup.json",
       "/h/.tarvox-connect/codex.pending.json"},
      {Client::ClaudeDesktop, FileKind::ClaudeDesktopProfile,
       "/h/.tarvox-connect/claude-desktop.backup.json",
       "/h/.tarvox-connect/claude-desktop.pending.json"},
      {Client::ClaudeVscode, FileKind::ClaudeVscode, "/h/.tarvox-connect/claude-vscode.backup.json",
       "/h/.tarvox-connect/claude-vscode.pending.json"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(primary_file(c.client), c.primary) << wire_id(c.client);
    EXPECT_EQ(record_path(l, c.client, false), c.backup);
    EXPECT_EQ(record_path(l, c.client, true), c.pending);
  }
  EXPECT_EQ(write_lock_path(l), "/h/.tarvox-connect/write.lock");
  EXPECT_EQ(recovery_dir(l), "/h/.tarvox-connect/recovery");
}

}  // namespace
}  // namespace tarvox
