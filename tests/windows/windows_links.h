#pragma once
// Links to directories for the Windows tests, made whichever way the system
// allows.

#include "windows_test_support.h"
// After windows.h, which it needs.
#include <winioctl.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace tarvox::testing {

// A junction: any user may make one on Windows (FSCTL_SET_REPARSE_POINT with
// the mount-point layout of REPARSE_DATA_BUFFER, which only the driver kit
// headers declare).
inline bool make_junction(const fs::path& link, const fs::path& target) {
  if (!fs::create_directory(link)) return false;
  const std::wstring substitute = L"\\??\\" + fs::absolute(target).wstring();
  const auto bytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  // Tag, data length, reserved; substitute offset and length, print offset
  // and length; the substitute name and an empty print name, each ended by a
  // null character.
  constexpr WORD kHeader = 8;
  constexpr WORD kNameFields = 8;
  const WORD data_length = kNameFields + bytes + 2 * sizeof(wchar_t);
  std::vector<unsigned char> buffer(kHeader + data_length);
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  const WORD fields[] = {data_length, 0, 0, bytes, static_cast<WORD>(bytes + sizeof(wchar_t)), 0};
  std::memcpy(buffer.data(), &tag, sizeof tag);
  std::memcpy(buffer.data() + 4, fields, sizeof fields);
  std::memcpy(buffer.data() + kHeader + kNameFields, substitute.c_str(), bytes);
  const HANDLE directory =
      ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  DWORD returned = 0;
  const bool made =
      directory != INVALID_HANDLE_VALUE &&
      ::DeviceIoControl(directory, FSCTL_SET_REPARSE_POINT, buffer.data(),
                        static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
  if (directory != INVALID_HANDLE_VALUE) ::CloseHandle(directory);
  if (!made) fs::remove(link);
  return made;
}

// A symbolic link, where the user may make one (developer mode or an
// administrator). Wine's call claims success and makes nothing, hence the look.
inline bool make_symbolic_link(const fs::path& link, const fs::path& target) {
  std::error_code failed;
  fs::create_directory_symlink(target, link, failed);
  return !failed && ::GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Under Wine: the Unix path of a Windows one.
inline std::wstring wine_unix_path(const fs::path& path) {
  using UnixName = char* (*)(const wchar_t*);
  const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* name = unix_name != nullptr ? unix_name(fs::absolute(path).c_str()) : nullptr;
  std::wstring wide = name != nullptr ? platform::to_utf16(name) : L"";
  ::HeapFree(::GetProcessHeap(), 0, name);
  return wide;
}

// Under Wine, which starts Unix programs when asked to: runs /bin/<program>
// with `options` and the Unix forms of `paths`, and waits until `link` exists or not as `wanted`
// (the handle of a Unix process is never signalled).
inline bool run_unix_program(const std::wstring& program, const std::wstring& options,
                             const std::vector<fs::path>& paths, const fs::path& link,
                             bool wanted) {
  std::wstring line = program + L" " + options;
  for (const fs::path& path : paths) line += L" \"" + wine_unix_path(path) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW((L"Z:\\bin\\" + program).c_str(), line.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &started)) {
    return false;
  }
  ::CloseHandle(started.hProcess);
  ::CloseHandle(started.hThread);
  for (int poll = 0; poll < 100; ++poll) {
    if ((::GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES) == wanted) return true;
    ::Sleep(50);
  }
  return false;
}

// `link` leading to the directory `target` (created here) while it lives, made whichever way
// this system allows: a junction, else a symbolic link, else under Wine (which
// can make neither) a Unix symbolic link, which Wine shows as a directory with
// the reparse attribute but without a tag that can be read.
class DirectoryLink {
 public:
  DirectoryLink(fs::path link, const fs::path& target) : link_(std::move(link)) {
    fs::create_directories(target);
    if (make_junction(link_, target)) {
      kind_ = "junction";
    } else if (make_symbolic_link(link_, target)) {
      kind_ = "symbolic link";
    } else if (under_wine() && run_unix_program(L"ln", L"-s", {target, link_}, link_, true)) {
      kind_ = "Unix symbolic link under Wine";
    }
  }
  // Removes the link, never what it leads to (Wine's RemoveDirectoryW would
  // remove the target of a Unix link).
  ~DirectoryLink() {
    if (kind_ == "Unix symbolic link under Wine") {
      run_unix_program(L"rm", L"-f", {link_}, link_, false);
    } else if (kind_) {
      ::RemoveDirectoryW(link_.c_str());
    }
  }
  DirectoryLink(const DirectoryLink&) = delete;
  DirectoryLink& operator=(const DirectoryLink&) = delete;

  // None when this system could make no kind of directory link.
  const std::optional<std::string>& kind() const { return kind_; }

 private:
  fs::path link_;
  std::optional<std::string> kind_;
};

}  // namespace tarvox::testing
