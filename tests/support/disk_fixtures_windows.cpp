#include <windows.h>

#include "platform/wtf8.h"
#include "support/disk_fixtures.h"

namespace tarvox::testing {

using platform::to_utf16;

// Windows lets a user make links in developer mode or as an administrator.
// Wine's CreateSymbolicLinkW reports success and makes nothing, hence the look
// at what is there afterwards.
bool make_symlink(const std::string& target, const std::string& link) {
  const std::wstring wide_target = to_utf16(target);
  const DWORD target_attributes = ::GetFileAttributesW(wide_target.c_str());
  DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (target_attributes != INVALID_FILE_ATTRIBUTES &&
      (target_attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  }
  return ::CreateSymbolicLinkW(to_utf16(link).c_str(), wide_target.c_str(), flags) &&
         is_symlink(link);
}

bool is_symlink(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(to_utf16(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool set_modified(const std::string& path, std::int64_t seconds, std::int64_t nanoseconds) {
  // FILETIME counts 100-nanosecond steps from 1601-01-01 UTC.
  constexpr std::int64_t kStepsFrom1601To1970 = 116'444'736'000'000'000;
  const auto steps = static_cast<std::uint64_t>(kStepsFrom1601To1970 + seconds * 10'000'000 +
                                                nanoseconds / 100);
  FILETIME when{};
  when.dwLowDateTime = static_cast<DWORD>(steps & 0xFFFFFFFFu);
  when.dwHighDateTime = static_cast<DWORD>(steps >> 32);
  const HANDLE file = ::CreateFileW(to_utf16(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool set = ::SetFileTime(file, nullptr, &when, &when) != 0;
  ::CloseHandle(file);
  return set;
}

}  // namespace tarvox::testing
