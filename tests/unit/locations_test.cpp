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

using platform::join;
using testing::FaultPlatform;
using testing::Op;
using testing::TempHome;

// folder(): an absolute path of this system, `relative` below the root ("/"
// on POSIX, "C:\" on Windows) kept as written. kAbsoluteOnlyElsewhere is
// absolute on the other system only.
#ifdef _WIN32
constexpr const char* kRoot = "C:\\";
constexpr const char* kAbsoluteOnlyElsewhere = "/claude";
#else
constexpr const char* kRoot = "/";
constexpr const char* kAbsoluteOnlyElsewhere = R"(C:\claude)";
#endif

std::string folder(const std::string& relative) { return join(kRoot, relative); }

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
      {"used unchanged", {{"CLAUDE_CONFIG_DIR", folder("data//claude/./")}},
       {{"claude_dir", folder("data//claude/./")}}},
      {"not valid Unicode", {{"CODEX_HOME", folder("data/\xFF")}},
       {{"codex_dir", folder("data/\xFF")}}},
      {"local base", {{"LOCALAPPDATA", folder("data")}},
       {{"claude_desktop_dir", join(folder("data"), "Claude")},
        {"claude_3p_dir", join(folder("data"), "Claude-3p")}}},
      {"trailing separator not doubled", {{"LOCALAPPDATA", folder("x/")}},
       {{"claude_desktop_dir", folder("x/Claude")}, {"claude_3p_dir", folder("x/Claude-3p")}}},
      {"roaming base", {{"APPDATA", folder("roam")}},
       {{"vscode_settings_file", join(folder("roam"), "Code/User/settings.json")}}},
      {"nothing moves the home or the app dir",
       {{"CLAUDE_CONFIG_DIR", folder("a")}, {"CODEX_HOME", folder("b")},
        {"LOCALAPPDATA", folder("c")}, {"APPDATA", folder("d")}, {"HOME", folder("elsewhere")},
        {"USERPROFILE", folder("elsewhere")}},
       {{"claude_dir", folder("a")},
        {"codex_dir", folder("b")},
        {"claude_desktop_dir", join(folder("c"), "Claude")},
        {"claude_3p_dir", join(folder("c"), "Claude-3p")},
        {"vscode_settings_file", join(folder("d"), "Code/User/settings.json")}}},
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
      {{{"CLAUDE_CONFIG_DIR", kAbsoluteOnlyElsewhere}}, "CLAUDE_CONFIG_DIR 必须是绝对路径。"},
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

struct PathOfCase {
  FileKind kind;
  std::string path;
};

TEST(PathOf, EveryKindHasItsPath) {
  ConfigLocations l;
  l.claude_dir = folder("c");
  l.claude_desktop_dir = folder("d");
  l.claude_3p_dir = folder("p");
  l.vscode_settings_file = folder("v/settings.json");
  l.codex_dir = folder("x");
  l.app_dir = folder("app");
  const std::vector<PathOfCase> cases = {
      {FileKind::ClaudeSettings, join(folder("c"), "settings.json")},
      {FileKind::ClaudeDesktopConfig, join(folder("d"), "claude_desktop_config.json")},
      {FileKind::ClaudeThreepConfig, join(folder("p"), "claude_desktop_config.json")},
      {FileKind::ClaudeDesktopProfile,
       join(folder("p"), "configLibrary/761c488f-5a98-4c98-bac9-8b667c5be40a.json")},
      {FileKind::ClaudeDesktopMeta, join(folder("p"), "configLibrary/_meta.json")},
      {FileKind::ClaudeVscode, folder("v/settings.json")},
      {FileKind::CodexConfig, join(folder("x"), "config.toml")},
      {FileKind::CodexAuth, join(folder("x"), "auth.json")},
      {FileKind::CodexCatalog, join(folder("x"), "tarvox-models.json")},
  };
  ASSERT_EQ(cases.size(), kAllFileKinds.size());
  for (const auto& c : cases) EXPECT_EQ(path_of(l, c.kind), c.path);
}

TEST(PathOf, CodexCatalogFollowsCodexHome) {
  FaultPlatform os(folder("home/ann"));
  os.set_env("CODEX_HOME", folder("e/codex"));
  const auto locations = resolve_locations(os);
  ASSERT_TRUE(locations);
  EXPECT_EQ(path_of(*locations, FileKind::CodexCatalog),
            join(folder("e/codex"), "tarvox-models.json"));
}

struct ClientPathCase {
  Client client;
  FileKind primary;
  std::string backup;
  std::string pending;
};

TEST(ClientPaths, PrimaryFileAndRecords) {
  ConfigLocations l;
  l.app_dir = folder("h/.tarvox-connect");
  const auto in_app_dir = [&](const char* name) { return join(l.app_dir, name); };
  const std::vector<ClientPathCase> cases = {
      {Client::Claude, FileKind::ClaudeSettings, in_app_dir("claude.backup.json"),
       in_app_dir("claude.pending.json")},
      {Client::Codex, FileKind::CodexConfig, in_app_dir("codex.backup.json"),
       in_app_dir("codex.pending.json")},
      {Client::CodexDesktop, FileKind::CodexConfig, in_app_dir("codex.backup.json"),
       in_app_dir("codex.pending.json")},
      {Client::ClaudeDesktop, FileKind::ClaudeDesktopProfile,
       in_app_dir("claude-desktop.backup.json"), in_app_dir("claude-desktop.pending.json")},
      {Client::ClaudeVscode, FileKind::ClaudeVscode, in_app_dir("claude-vscode.backup.json"),
       in_app_dir("claude-vscode.pending.json")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(primary_file(c.client), c.primary) << wire_id(c.client);
    EXPECT_EQ(record_path(l, c.client, RecordKind::Backup), c.backup);
    EXPECT_EQ(record_path(l, c.client, RecordKind::Pending), c.pending);
  }
  EXPECT_EQ(write_lock_path(l), in_app_dir("write.lock"));
  EXPECT_EQ(recovery_dir(l), in_app_dir("recovery"));
}

}  // namespace
}  // namespace tarvox
