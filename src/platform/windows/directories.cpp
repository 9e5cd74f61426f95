// Directories on Windows: durable creation with every missing parent, and
// listing.

#include <cstring>
#include <memory>
#include <vector>

#include "platform/directory_tree.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/windows/flush.h"
#include "platform/windows/handle.h"
#include "platform/wtf8.h"

namespace tarvox::platform {
namespace {

struct FindCloser {
  void operator()(HANDLE search) const { ::FindClose(search); }
};
using Search = std::unique_ptr<void, FindCloser>;

bool is_directory(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// An existing directory counts: another writer may create it at the same
// moment. New directories take the permissions their parent passes on, which
// under the profile folder are the user's own.
MakeOutcome make_directory(const std::string& path) {
  const std::wstring wide = to_utf16(path);
  if (::CreateDirectoryW(wide.c_str(), nullptr) != 0) return MakeOutcome::Made;
  const DWORD failure = ::GetLastError();
  if (failure == ERROR_ALREADY_EXISTS && is_directory(wide)) return MakeOutcome::Exists;
  return failure == ERROR_PATH_NOT_FOUND ? MakeOutcome::ParentMissing : MakeOutcome::Failed;
}

bool is_self_or_parent(const wchar_t* name) {
  return std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0;
}

}  // namespace

bool SystemPlatform::create_directories(const std::string& path) {
  return make_directories_durably(path, {make_directory, windows_parent, flush_parent});
}

std::optional<std::vector<std::string>> SystemPlatform::list_directory(const std::string& path) {
  WIN32_FIND_DATAW entry{};
  const HANDLE first =
      ::FindFirstFileExW(to_utf16(windows_join(path, "*")).c_str(), FindExInfoBasic, &entry,
                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (first == INVALID_HANDLE_VALUE) {
    // A drive root has no "." entry, so an empty one lists nothing at all.
    const bool empty = ::GetLastError() == ERROR_FILE_NOT_FOUND && is_directory(to_utf16(path));
    return empty ? std::optional(std::vector<std::string>()) : std::nullopt;
  }
  const Search search(first);
  std::vector<std::string> names;
  // A failure to go on ends the listing early; what was read so far counts.
  do {
    if (!is_self_or_parent(entry.cFileName)) names.push_back(to_wtf8(entry.cFileName));
  } while (::FindNextFileW(search.get(), &entry));
  return names;
}

}  // namespace tarvox::platform
