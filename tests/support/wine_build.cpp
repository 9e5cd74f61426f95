#include "support/wine_build.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace tarvox::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kConsoleProgram = "tarvox-connect.com";

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// The name Wine gives the prefix's user: the login name, as Wine reads it.
std::string user_name() {
  const std::string user = variable("USER");
  if (!user.empty()) return user;
  const passwd* entry = ::getpwuid(::getuid());
  return entry == nullptr ? std::string() : std::string(entry->pw_name);
}

// Text that cmd.exe takes literally between "set NAME=" and "&&" (Wine's cmd
// has no quoted form of set), and in a command's arguments.
const std::string& cmd_literal(const std::string& text) {
  if (text.find_first_of("&|<>^()%\"\r\n") != std::string::npos) {
    throw std::invalid_argument("not literal text for cmd.exe: " + text);
  }
  return text;
}

}  // namespace

std::optional<WindowsBuild> WindowsBuild::find() {
  std::string dir = variable("TARVOX_WINDOWS_BUILD_DIR");
  if (dir.empty()) dir = std::string(TARVOX_SOURCE_DIR) + "/build/windows";
  if (!fs::is_regular_file(fs::path(dir) / kConsoleProgram)) return std::nullopt;
  return WindowsBuild(fs::absolute(dir).string());
}

std::string WindowsBuild::missing() {
  return std::string("no Windows build with ") + kConsoleProgram +
         " (TARVOX_WINDOWS_BUILD_DIR, or build/windows): run `cmake --preset windows && "
         "cmake --build --preset windows` in the source tree";
}

std::string WindowsBuild::file(const std::string& relative) const { return dir_ + "/" + relative; }

std::string WindowsBuild::program(const std::string& relative) const {
  return wine_path(file(relative));
}

std::string WindowsBuild::prefix() const {
  const std::string chosen = variable("WINEPREFIX");
  return chosen.empty() ? dir_ + "/wineprefix" : chosen;
}

std::string WindowsBuild::profile_dir() const { return prefix() + "/drive_c/users/" + user_name(); }

Command WindowsBuild::command(const std::string& program, const std::vector<std::string>& arguments,
                              const WindowsVariables& variables,
                              const std::vector<std::string>& wine_environment) const {
  std::string line;
  for (const auto& [name, value] : variables) {
    line += "set " + cmd_literal(name) + "=" + cmd_literal(value) + "&& ";
  }
  if (program.find(' ') != std::string::npos) {
    throw std::invalid_argument("cmd.exe would split the program's path: " + program);
  }
  line += cmd_literal(program);
  for (const std::string& argument : arguments) line += " " + cmd_literal(argument);

  Command command;
  command.argv = {std::string(TARVOX_SOURCE_DIR) + "/scripts/wine-run", "cmd.exe", "/d", "/c",
                  line};
  command.environment = {"PATH=/usr/bin:/bin", "HOME=" + variable("HOME"), "USER=" + user_name(),
                         "WINEPREFIX=" + prefix(), "TARVOX_WINE_BUILD_DIR=" + dir_};
  command.environment.insert(command.environment.end(), wine_environment.begin(),
                             wine_environment.end());
  return command;
}

std::string wine_path(const std::string& linux_path) {
  std::string path = "Z:" + linux_path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace tarvox::testing
