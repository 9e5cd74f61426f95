#pragma once
// The cross-built Windows programs, started under Wine by Linux test programs:
// where the build is, how a Linux path looks from inside Wine, and the command
// that starts a program of the build there. They run through scripts/wine-run,
// in the same prefix as the Windows build's own tests.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvox::testing {

// A command line and the whole environment to start it with.
struct Command {
  std::vector<std::string> argv;
  std::vector<std::string> environment;
};

// Windows environment variables, name and value, in the order they are set.
using WindowsVariables = std::vector<std::pair<std::string, std::string>>;

class WindowsBuild {
 public:
  // TARVOX_WINDOWS_BUILD_DIR, or else the source tree's build/windows when it
  // holds the console program.
  static std::optional<WindowsBuild> find();
  // Why find() has none, and how to make one.
  static std::string missing();

  explicit WindowsBuild(std::string dir) : dir_(std::move(dir)) {}

  // A file of the build, as a Linux path and as Windows programs see it.
  std::string file(const std::string& relative) const;
  std::string program(const std::string& relative) const;
  // The Wine prefix, and its user's profile folder (FOLDERID_Profile inside
  // Wine), as Linux paths.
  std::string prefix() const;
  std::string profile_dir() const;

  // Starts `program` (a Windows path, or the name of one of Wine's own
  // programs) through cmd.exe, which sets `variables` first. Wine replaces LOCALAPPDATA, APPDATA
  // and USERPROFILE by its own values when a program is started from Linux, but not in the
  // environment a Windows program hands to the ones it starts.
  // `wine_environment` adds entries that Wine itself reads (DISPLAY).
  Command command(const std::string& program, const std::vector<std::string>& arguments,
                  const WindowsVariables& variables = {},
                  const std::vector<std::string>& wine_environment = {}) const;

 private:
  std::string dir_;
};

// "/tmp/x" as Wine shows it to Windows programs: "Z:\tmp\x".
std::string wine_path(const std::string& linux_path);

}  // namespace tarvox::testing
