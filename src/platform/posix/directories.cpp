// Directories on POSIX: durable creation with every missing parent, and
// listing.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/posix/flush.h"

namespace tarvox::platform {
namespace {

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

bool is_self_or_parent(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

bool is_directory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// 0 when the directory exists afterwards, else why mkdir failed; `made` tells
// whether this call made it. An existing directory counts as success: another
// writer may create it at the same moment.
int make_directory(const std::string& path, bool& made) {
  made = ::mkdir(path.c_str(), 0700) == 0;
  if (made) return 0;
  const int failure = errno;
  return failure == EEXIST && is_directory(path) ? 0 : failure;
}

// Appends the directories it makes to `made`, the outermost first.
bool make_directories(const std::string& path, std::vector<std::string>& made) {
  bool made_now = false;
  int failure = make_directory(path, made_now);
  if (failure == ENOENT) {
    const auto above = posix_parent(path);
    if (!above || !make_directories(*above, made)) return false;
    failure = make_directory(path, made_now);
  }
  if (made_now) made.push_back(path);
  return failure == 0;
}

}  // namespace

bool SystemPlatform::create_directories(const std::string& path) {
  std::vector<std::string> made;
  if (!make_directories(path, made)) return false;
  // A new directory's name lives in the one above it; what is later written
  // into a directory whose name a power cut took back is lost with it.
  return std::all_of(made.begin(), made.end(), flush_parent);
}

std::optional<std::vector<std::string>> SystemPlatform::list_directory(const std::string& path) {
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
