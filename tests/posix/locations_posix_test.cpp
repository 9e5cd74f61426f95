// Locations by POSIX rules: XDG_CONFIG_HOME as the base of the desktop and
// VS Code folders, and the profile from HOME or the password database.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/paths.h"
#include "storage/locations.h"
#include "support/fault_platform.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

using testing::FaultPlatform;

auto fields(const ConfigLocations& l) {
  return std::tie(l.home, l.claude_dir, l.claude_desktop_dir, l.claude_3p_dir,
                  l.vscode_settings_file, l.codex_dir, l.app_dir);
}

struct BaseCase {
  std::string name;
  std::map<std::string, std::string> environment;
  std::string local_base;    // of the desktop folders
  std::string roaming_base;  // of the VS Code settings
};

TEST(PosixLocations, XdgConfigHomeIsTheBaseUnlessOverridden) {
  testing::TempHome home;
  const std::string config = home.at(".config");
  const std::vector<BaseCase> cases = {
      {"XDG_CONFIG_HOME moves both bases", {{"XDG_CONFIG_HOME", "/xdg"}}, "/xdg", "/xdg"},
      {"relative XDG_CONFIG_HOME ignored", {{"XDG_CONFIG_HOME", "xdg"}}, config, config},
      {"overrides beat XDG_CONFIG_HOME",
       {{"XDG_CONFIG_HOME", "/xdg"}, {"LOCALAPPDATA", "/local"}, {"APPDATA", "/roam"}},
       "/local",
       "/roam"},
  };
  for (const auto& c : cases) {
    FaultPlatform os(home.path());
    for (const auto& [name, value] : c.environment) os.set_env(name, value);
    const auto locations = resolve_locations(os);
    ASSERT_TRUE(locations) << c.name << ": " << locations.error();
    ConfigLocations expected = home.locations();
    expected.claude_desktop_dir = c.local_base + "/Claude";
    expected.claude_3p_dir = c.local_base + "/Claude-3p";
    expected.vscode_settings_file = c.roaming_base + "/Code/User/settings.json";
    EXPECT_EQ(fields(*locations), fields(expected)) << c.name;
  }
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

}  // namespace
}  // namespace tarvox
