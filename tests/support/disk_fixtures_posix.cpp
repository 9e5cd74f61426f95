#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <stdexcept>

#include "support/disk_fixtures.h"

namespace tarvox::testing {

// Every POSIX system makes links: a failure is a broken fixture, not a reason to skip.
bool make_symlink(const std::string& target, const std::string& link) {
  if (::symlink(target.c_str(), link.c_str()) != 0) {
    throw std::runtime_error("cannot make the link " + link);
  }
  return true;
}

bool is_symlink(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool set_modified(const std::string& path, std::int64_t seconds, std::int64_t nanoseconds) {
  const struct timespec when {
    static_cast<std::time_t>(seconds), static_cast<long>(nanoseconds)
  };
  const struct timespec times[2] = {when, when};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace tarvox::testing
