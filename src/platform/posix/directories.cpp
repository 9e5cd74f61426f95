// Directories on POSIX: durable creation with every missing parent, and
// listing.

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/directory_tree.h"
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

// An existing directory counts: another writer may create it at the same
// moment.
MakeOutcome make_directory(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0) return MakeOutcome::Made;
  const int failure = errno;
  if (failure == EEXIST && is_directory(path)) return MakeOutcome::Exists;
  return failure == ENOENT ? MakeOutcome::ParentMissing : MakeOutcome::Failed;
}

}  // namespace

bool SystemPlatform::create_directories(const std::string& path) {
  return make_directories_durably(path, {make_directory, posix_parent, flush_parent});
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
