// Files on Windows: attributes and reparse tags, guarded reads, exclusive
// creation, byte-range locks, replace-by-rename, guarded swaps and durable
// deletion.

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/windows/flush.h"
#include "platform/windows/handle.h"
#include "platform/windows/time.h"
#include "platform/wtf8.h"

namespace tarvox::platform {
namespace {

// Other programs (editors, the clients themselves, backup tools) may hold our
// files open, and we may hold theirs; nobody is kept from renaming or deleting.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Symbolic links of files and directories, junctions and mount points carry
// this bit; cloud placeholders and other reparse points do not.
constexpr DWORD kNameSurrogateBit = 0x20000000;

// The largest piece handed to one ReadFile or WriteFile call, whose count is
// a DWORD.
constexpr std::size_t kLargestTransfer = 1u << 30;

class WindowsFile : public OpenFile {
 public:
  explicit WindowsFile(Handle handle) : handle_(std::move(handle)) {}
  ~WindowsFile() override {
    // Windows frees a lock "when resources allow" once the handle closes;
    // unlocking first frees it at once for the next instance.
    if (locked_) {
      OVERLAPPED from_start{};
      ::UnlockFileEx(handle_.get(), 0, MAXDWORD, MAXDWORD, &from_start);
    }
  }
  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;

  bool write_all(std::string_view bytes) override {
    while (!bytes.empty()) {
      const auto piece = static_cast<DWORD>(std::min(bytes.size(), kLargestTransfer));
      DWORD written = 0;
      if (!::WriteFile(handle_.get(), bytes.data(), piece, &written, nullptr)) return false;
      bytes.remove_prefix(written);
    }
    return true;
  }

  bool flush() override { return ::FlushFileBuffers(handle_.get()) != 0; }

  bool try_lock_exclusive() override {
    // Locks belong to the handle: a second handle conflicts even inside this
    // process.
    OVERLAPPED from_start{};
    locked_ = ::LockFileEx(handle_.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                           MAXDWORD, MAXDWORD, &from_start) != 0;
    return locked_;
  }

 private:
  Handle handle_;
  bool locked_ = false;
};

Handle open_existing(const std::wstring& path, DWORD access, DWORD flags) {
  return Handle(
      ::CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
}

// The tag read from the reparse point itself; none when it cannot be. An
// answer without the reparse attribute came from wherever the link leads
// (Wine answers so for the Unix symbolic links that it shows as reparse
// points), so it says nothing about the link.
std::optional<DWORD> reparse_tag(const std::wstring& path) {
  const Handle file = open_existing(path, FILE_READ_ATTRIBUTES,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS);
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!file.valid() ||
      !::GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &info, sizeof info) ||
      (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 || info.ReparseTag == 0) {
    return std::nullopt;
  }
  return info.ReparseTag;
}

bool is_not_found(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_DRIVE || error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME;
}

std::optional<std::int64_t> whole_seconds_since_1970(FILETIME time) {
  const std::int64_t ticks = ticks_since_1970(time);
  if (ticks < 0) return std::nullopt;
  return ticks / kTicksPerSecond;
}

// A file on a disk: devices, consoles and pipes (which a read could wait on
// forever) and directories are not.
bool is_regular_file(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A file that grows while it is read is still read only up to `wanted` bytes.
std::optional<std::string> read_at_most(HANDLE file, std::size_t wanted) {
  std::string contents;
  std::array<char, 64 * 1024> chunk{};
  while (contents.size() < wanted) {
    const auto ask = static_cast<DWORD>(std::min(chunk.size(), wanted - contents.size()));
    DWORD got = 0;
    if (!::ReadFile(file, chunk.data(), ask, &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    contents.append(chunk.data(), got);
  }
  return contents;
}

// File systems that cannot flush a directory answer with these.
bool flush_not_supported(DWORD error) {
  return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_INVALID_PARAMETER;
}

// Windows itself refuses to replace a read-only file, but Wine replaces it;
// asking first keeps the promise that a read-only target stays as it is.
bool is_read_only_file(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool is_name_taken(DWORD error) {
  return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
}

// What a failed ReplaceFileW left, by its documented codes. With a backup
// name, ERROR_UNABLE_TO_MOVE_REPLACEMENT and ERROR_UNABLE_TO_REMOVE_REPLACED
// (like any other code) leave both files under their own names. After
// ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 the replaced file already carries the
// backup name and nothing carries the target's: it is moved back, unless
// another program has put a file there meanwhile, which then stays.
SwapOutcome replace_failure(DWORD error, const std::wstring& displaced, const std::wstring& to) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return SwapOutcome::Missing;
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
    (void)::MoveFileExW(displaced.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
  }
  return SwapOutcome::Failed;
}

// The replacement file is created as a temporary one; what replaces a user's
// file is a plain file.
bool make_plain(const std::wstring& path) {
  return ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL) != 0;
}

}  // namespace

bool flush_parent(const std::string& path) {
  const auto directory = windows_parent(path);
  if (!directory) return false;
  // A directory opened with backup semantics and write access is flushed like
  // a file: the file system commits its pending metadata, names included.
  const Handle handle = open_existing(to_utf16(*directory), GENERIC_READ | GENERIC_WRITE,
                                      FILE_FLAG_BACKUP_SEMANTICS);
  if (!handle.valid()) return false;
  return ::FlushFileBuffers(handle.get()) || flush_not_supported(::GetLastError());
}

bool SystemPlatform::is_link(const std::string& path) {
  const std::wstring wide = to_utf16(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return false;
  }
  // A reparse point whose tag cannot be read might lead anywhere: it is
  // treated as a link rather than followed.
  const auto tag = reparse_tag(wide);
  return !tag || (*tag & kNameSurrogateBit) != 0;
}

std::optional<Metadata> SystemPlatform::metadata(const std::string& path, MetadataError* error) {
  // Opening follows links; asking for attributes only conflicts with no
  // sharing mode, so a file another program holds open still answers.
  const Handle file =
      open_existing(to_utf16(path), FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.valid() || !::GetFileInformationByHandle(file.get(), &info)) {
    if (error != nullptr) {
      *error = is_not_found(::GetLastError()) ? MetadataError::NotFound : MetadataError::Other;
    }
    return std::nullopt;
  }
  Metadata result;
  result.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  result.is_directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  result.modified_seconds = whole_seconds_since_1970(info.ftLastWriteTime);
  return result;
}

std::optional<std::string> SystemPlatform::read_file(const std::string& path, std::size_t limit) {
  // Opening never waits (a pipe without a free instance fails at once), and
  // the kind is checked on the same handle before the first read.
  const Handle file = open_existing(to_utf16(path), GENERIC_READ, FILE_ATTRIBUTE_NORMAL);
  if (!file.valid() || !is_regular_file(file.get())) return std::nullopt;
  const std::size_t wanted = limit < SIZE_MAX ? limit + 1 : limit;
  return read_at_most(file.get(), wanted);
}

CreatedFile SystemPlatform::create_exclusive(const std::string& path) {
  // Shared for deletion, so that renaming or deleting the file never depends
  // on whether the caller has closed it yet.
  Handle file(::CreateFileW(to_utf16(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY, nullptr));
  if (!file.valid()) {
    const DWORD error = ::GetLastError();
    const bool taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    return {taken ? CreateOutcome::NameTaken : CreateOutcome::Failed, nullptr};
  }
  return {CreateOutcome::Created, std::make_unique<WindowsFile>(std::move(file))};
}

std::unique_ptr<OpenFile> SystemPlatform::open_or_create(const std::string& path) {
  Handle file(::CreateFileW(to_utf16(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return nullptr;
  return std::make_unique<WindowsFile>(std::move(file));
}

bool SystemPlatform::replace_file(const std::string& from, const std::string& to) {
  const std::wstring wide_from = to_utf16(from);
  const std::wstring wide_to = to_utf16(to);
  if (is_read_only_file(wide_to)) return false;
  // Write-through makes the rename durable before the call returns.
  return make_plain(wide_from) &&
         ::MoveFileExW(wide_from.c_str(), wide_to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

bool SystemPlatform::remove_file(const std::string& path) {
  return ::DeleteFileW(to_utf16(path).c_str()) && flush_parent(path);
}

// Windows has no exchange of two names; ReplaceFileW with a backup name is its
// own replace that keeps the replaced file, whichever file that is at the
// moment of the call. Its REPLACEFILE_WRITE_THROUGH is documented as not
// supported, so the directory is flushed afterwards, as after a deletion. A
// file expected absent is moved without replacing: that fails when another
// program has created one meanwhile.
SwapOutcome SystemPlatform::swap_file(const std::string& from, const std::string& to,
                                      const std::optional<std::string>& displaced) {
  const std::wstring wide_from = to_utf16(from);
  const std::wstring wide_to = to_utf16(to);
  if (is_read_only_file(wide_to) || !make_plain(wide_from)) return SwapOutcome::Failed;
  if (!displaced) {
    if (::MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_WRITE_THROUGH)) {
      return SwapOutcome::Swapped;
    }
    return is_name_taken(::GetLastError()) ? SwapOutcome::Occupied : SwapOutcome::Failed;
  }
  const std::wstring wide_displaced = to_utf16(*displaced);
  // Attributes and ACLs that cannot be carried over are no reason to fail:
  // what replaces a user's file is a new file anyway.
  if (!::ReplaceFileW(wide_to.c_str(), wide_from.c_str(), wide_displaced.c_str(),
                      REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                      nullptr)) {
    return replace_failure(::GetLastError(), wide_displaced, wide_to);
  }
  return flush_parent(to) ? SwapOutcome::Swapped : SwapOutcome::Failed;
}

}  // namespace tarvox::platform
