// A stand-in for a client's command-line program, told what to do by
// variables of its environment (a version probe passes it no arguments of the
// test's own):
//   TARVOX_FAKE_PID_FILE  first writes its process id into this file;
//   TARVOX_FAKE_SLEEP_MS  then sleeps this long;
//   TARVOX_FAKE_ECHO      when set, prints its arguments, one per line;
//   TARVOX_FAKE_OUTPUT    otherwise prints this text exactly;
// and exits with 0.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/wtf8.h"

namespace {

using tarvox::platform::to_wtf8;

std::optional<std::wstring> variable(const wchar_t* name) {
  const DWORD needed = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring value(needed, L'\0');
  value.resize(::GetEnvironmentVariableW(name, value.data(), needed));
  return value;
}

// Unchanged bytes: the C runtime's text mode would turn "\n" into "\r\n".
void print(const std::string& bytes) {
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
              &written, nullptr);
}

std::string arguments_by_line() {
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::string lines;
  for (int i = 1; i < count; ++i) lines += to_wtf8(arguments[i]) + "\n";
  ::LocalFree(arguments);
  return lines;
}

}  // namespace

int main() {
  if (const auto pid_file = variable(L"TARVOX_FAKE_PID_FILE")) {
    std::ofstream(std::filesystem::path(*pid_file)) << ::GetCurrentProcessId();
  }
  if (const auto sleep = variable(L"TARVOX_FAKE_SLEEP_MS")) ::Sleep(std::stoul(*sleep));
  if (variable(L"TARVOX_FAKE_ECHO")) {
    print(arguments_by_line());
  } else if (const auto output = variable(L"TARVOX_FAKE_OUTPUT")) {
    print(to_wtf8(*output));
  }
  return 0;
}
