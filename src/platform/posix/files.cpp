// Files on POSIX: links, metadata, guarded reads, exclusive creation,
// open-file-description locks, replace-by-rename, guarded swaps and durable
// deletion.

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/flush.h"

namespace tarvox::platform {
namespace {

class PosixFile : public OpenFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}

  bool write_all(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_.get(), bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
  }

  bool flush() override {
    int result = 0;
    do {
      result = ::fsync(fd_.get());
    } while (result < 0 && errno == EINTR);
    return result == 0;
  }

  bool try_lock_exclusive() override {
    // An open-file-description lock: unlike a classic POSIX lock it belongs to
    // this handle, so a second handle of the same process conflicts too and
    // closing some other handle of the file does not drop it.
    struct flock request {};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    request.l_start = 0;
    request.l_len = 0;
    return ::fcntl(fd_.get(), F_OFD_SETLK, &request) == 0;
  }

 private:
  Descriptor fd_;
};

bool is_regular_file(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// A file that grows while it is read is still read only up to `wanted` bytes.
std::optional<std::string> read_at_most(int fd, std::size_t wanted) {
  std::string contents;
  std::vector<char> chunk(64 * 1024);
  while (contents.size() < wanted) {
    const std::size_t ask = std::min(chunk.size(), wanted - contents.size());
    const ssize_t got = ::read(fd, chunk.data(), ask);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    contents.append(chunk.data(), static_cast<std::size_t>(got));
  }
  return contents;
}

// Windows refuses to replace a read-only file; here only the directory's
// permission would decide, so a file that nobody may write is refused the same
// way.
bool is_read_only_file(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0;
}

// File systems that cannot flush a directory say so with these; any other
// failure (EIO, ENOSPC, or no way to open the directory) means the names in it
// may not be on the disk.
bool flush_not_supported(int error) {
  return error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP;
}

// Puts the names made, renamed or removed in the directory on the disk: until
// then a power cut can take them back.
bool flush_directory(const std::string& directory) {
  const Descriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return false;
  int result = 0;
  do {
    result = ::fsync(fd.get());
  } while (result < 0 && errno == EINTR);
  return result == 0 || flush_not_supported(errno);
}

// Kernels, C libraries and file systems that cannot exchange two names or
// rename without replacing answer with these.
bool swap_not_supported(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

SwapOutcome swap_failure(int error, bool target_expected) {
  if (swap_not_supported(error)) return SwapOutcome::Unsupported;
  if (target_expected && error == ENOENT) return SwapOutcome::Missing;
  if (!target_expected && error == EEXIST) return SwapOutcome::Occupied;
  return SwapOutcome::Failed;
}

int rename_with(const std::string& from, const std::string& to, unsigned flags) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
}

}  // namespace

bool flush_parent(const std::string& path) {
  const auto directory = posix_parent(path);
  return directory && flush_directory(*directory);
}

bool SystemPlatform::is_link(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::optional<Metadata> SystemPlatform::metadata(const std::string& path, MetadataError* error) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (error != nullptr) {
      *error = errno == ENOENT || errno == ENOTDIR ? MetadataError::NotFound : MetadataError::Other;
    }
    return std::nullopt;
  }
  Metadata result;
  result.size = static_cast<std::uint64_t>(info.st_size);
  result.is_directory = S_ISDIR(info.st_mode);
  // tv_sec is already the floor: the nanosecond part is never negative.
  if (info.st_mtim.tv_sec >= 0) result.modified_seconds = info.st_mtim.tv_sec;
  return result;
}

std::optional<std::string> SystemPlatform::read_file(const std::string& path, std::size_t limit) {
  // Opened without blocking, then checked on the same descriptor: a named pipe
  // without a writer or a device must never stall the caller.
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid() || !is_regular_file(fd.get())) return std::nullopt;
  const std::size_t wanted = limit < SIZE_MAX ? limit + 1 : limit;
  return read_at_most(fd.get(), wanted);
}

CreatedFile SystemPlatform::create_exclusive(const std::string& path) {
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    return {errno == EEXIST ? CreateOutcome::NameTaken : CreateOutcome::Failed, nullptr};
  }
  return {CreateOutcome::Created, std::make_unique<PosixFile>(fd)};
}

std::unique_ptr<OpenFile> SystemPlatform::open_or_create(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixFile>(fd);
}

// A rename or deletion that may not survive a power cut has not reliably
// happened: a failing flush is reported as a failure, never passed over.
bool SystemPlatform::replace_file(const std::string& from, const std::string& to) {
  if (is_read_only_file(to)) return false;
  return ::rename(from.c_str(), to.c_str()) == 0 && flush_parent(to);
}

bool SystemPlatform::remove_file(const std::string& path) {
  return ::unlink(path.c_str()) == 0 && flush_parent(path);
}

// The exchange leaves the replaced file under `from`; it moves on to the name
// the caller chose. Should that fail, the exchange is undone, so that a
// failure never leaves the replaced file where the caller does not look.
SwapOutcome SystemPlatform::swap_file(const std::string& from, const std::string& to,
                                      const std::optional<std::string>& displaced) {
  if (is_read_only_file(to)) return SwapOutcome::Failed;
  if (rename_with(from, to, displaced ? RENAME_EXCHANGE : RENAME_NOREPLACE) != 0) {
    return swap_failure(errno, displaced.has_value());
  }
  if (displaced && ::rename(from.c_str(), displaced->c_str()) != 0) {
    (void)rename_with(from, to, RENAME_EXCHANGE);
    return SwapOutcome::Failed;
  }
  return flush_parent(to) ? SwapOutcome::Swapped : SwapOutcome::Failed;
}

}  // namespace tarvox::platform
