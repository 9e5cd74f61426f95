// Where the client programs are looked for on POSIX.

#include <sys/stat.h>

#include "platform/paths.h"
#include "platform/platform.h"

namespace tarvox::platform {

std::vector<std::string> SystemPlatform::program_search_dirs(const std::string& home) {
  std::vector<std::string> candidates;
  if (const auto path = env("PATH")) candidates = posix_split_search_path(*path);
  candidates.push_back(posix_join(home, ".local/bin"));
  return absolute_only(std::move(candidates));
}

std::optional<std::string> SystemPlatform::find_program(const std::string& directory,
                                                       const std::string& name) {
  std::string candidate = posix_join(directory, name);
  struct stat info {};
  if (::stat(candidate.c_str(), &info) != 0) return std::nullopt;
  const bool executable = (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
  if (!S_ISREG(info.st_mode) || !executable) return std::nullopt;
  return candidate;
}

}  // namespace tarvox::platform
