#include <dirent.h>

#include <cstring>

#include "platform/platform.h"

namespace tarvox::platform {
namespace {

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

bool is_self_or_parent(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

}  // namespace

std::optional<std::vector<std::string>> PosixPlatform::list_directory(const std::string& path) {
  const std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(path.c_str()));
  if (!directory) return std::nullopt;
  std::vector<std::string> names;
  // A read error ends the listing early; what was read so far still counts.
  while (const dirent* entry = ::readdir(directory.get())) {
    if (!is_self_or_parent(entry->d_name)) names.emplace_back(entry->d_name);
  }
  return names;
}

}  // namespace tarvox::platform
