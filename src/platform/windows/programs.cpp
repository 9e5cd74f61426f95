// Where the client programs are looked for on Windows, and which file runs as
// one.

#include "platform/paths.h"
#include "platform/platform.h"

namespace tarvox::platform {
namespace {

// The order in which Windows' own command interpreter would pick them.
constexpr const char* kProgramExtensions[] = {"exe", "com", "cmd", "bat"};

}  // namespace

std::vector<std::string> SystemPlatform::program_search_dirs(const std::string& home) {
  const auto absolute_or = [this](const char* variable, std::string fallback) {
    auto value = env(variable);
    return value && windows_is_absolute(*value) ? std::move(*value) : std::move(fallback);
  };
  std::vector<std::string> candidates;
  if (const auto path = env("PATH")) candidates = windows_split_search_path(*path);
  candidates.push_back(windows_join(home, ".local/bin"));
  candidates.push_back(windows_join(absolute_or("APPDATA", default_roaming_base(home)), "npm"));
  candidates.push_back(windows_join(absolute_or("LOCALAPPDATA", default_local_base(home)),
                                    "Microsoft/WinGet/Links"));
  return absolute_only(std::move(candidates));
}

std::optional<std::string> SystemPlatform::find_program(const std::string& directory,
                                                         const std::string& name) {
  for (const char* extension : kProgramExtensions) {
    std::string candidate = windows_join(directory, name + "." + extension);
    // Followed: WinGet's links folder holds symbolic links to the programs.
    const auto found = metadata(candidate, nullptr);
    if (found && !found->is_directory) return candidate;
  }
  return std::nullopt;
}

}  // namespace tarvox::platform
