#pragma once
// Fixtures shared by the Windows tests: a private temporary folder, variables
// of this process set for one test, raw file access, and the helper programs
// built beside the tests.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/wtf8.h"

namespace tarvox::testing {

namespace fs = std::filesystem;

// Paths as the core sees them (UTF-8) from the wide ones the tests build.
inline std::string narrow(const fs::path& path) { return platform::to_wtf8(path.wstring()); }

class TempFolder {
 public:
  TempFolder() {
    const fs::path base = fs::temp_directory_path() / L"tarvox-test";
    for (unsigned attempt = 0;; ++attempt) {
      path_ = base / (std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(attempt));
      fs::create_directories(base);
      if (fs::create_directory(path_)) return;
    }
  }
  ~TempFolder() {
    // Tests leave read-only files behind; they must not keep the folder.
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }
  // The folder + `relative`, in the core's form.
  std::string at(const fs::path& relative) const { return narrow(path_ / relative); }

 private:
  fs::path path_;
};

// Sets (or with none, removes) a variable of this process for one test.
class ScopedVariable {
 public:
  ScopedVariable(std::wstring name, const std::optional<std::wstring>& value)
      : name_(std::move(name)), saved_(read(name_)) {
    set(name_, value);
  }
  ~ScopedVariable() { set(name_, saved_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  static std::optional<std::wstring> read(const std::wstring& name) {
    const DWORD needed = ::GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (needed == 0) return std::nullopt;
    std::wstring value(needed, L'\0');
    value.resize(::GetEnvironmentVariableW(name.c_str(), value.data(), needed));
    return value;
  }
  static void set(const std::wstring& name, const std::optional<std::wstring>& value) {
    ::SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
  }

  std::wstring name_;
  std::optional<std::wstring> saved_;
};

inline void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write fixture " + narrow(path));
}

inline std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A helper program (tests/windows/helpers/<name>.cpp), built beside the tests.
inline fs::path helper_program(const std::wstring& name) {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (length < self.size()) {
      self.resize(length);
      break;
    }
    self.resize(self.size() * 2);
  }
  return fs::path(self).parent_path() / (name + L".exe");
}

// Whether these tests run under Wine rather than on Windows itself.
inline bool under_wine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace tarvox::testing
