#include <windows.h>

#include <atomic>
#include <iostream>

#include "platform/wtf8.h"
#include "shell/cli/terminal.h"

namespace tarvox::shell::cli {
namespace {

// Written before the echo goes off and read by the Ctrl-C handler, which
// Windows runs on a thread of its own.
DWORD g_saved_mode = 0;
std::atomic<bool> g_echo_off{false};

HANDLE standard_input() { return ::GetStdHandle(STD_INPUT_HANDLE); }

// A console, not merely a character device: the null device is one too.
bool is_console(DWORD which) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

void drop_line_end(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

// Typed text arrives as UTF-16 whatever the console's code page.
std::optional<std::string> read_console_line() {
  std::wstring line;
  wchar_t unit = 0;
  DWORD read = 0;
  while (::ReadConsoleW(standard_input(), &unit, 1, &read, nullptr) != 0 && read == 1) {
    if (unit == L'\n') return platform::to_wtf8(line);
    if (unit != L'\r') line += unit;
  }
  if (line.empty()) return std::nullopt;
  return platform::to_wtf8(line);
}

}  // namespace

Terminal Terminal::of_this_process(bool no_color) {
  return {is_console(STD_INPUT_HANDLE), is_console(STD_OUTPUT_HANDLE), is_console(STD_ERROR_HANDLE),
          no_color};
}

std::optional<std::string> read_line() {
  if (is_console(STD_INPUT_HANDLE)) return read_console_line();
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  drop_line_end(line);
  return line;
}

std::optional<std::string> read_hidden_line(std::string_view prompt) {
  DWORD mode = 0;
  if (::GetConsoleMode(standard_input(), &mode) == 0) return std::nullopt;
  g_saved_mode = mode;
  g_echo_off.store(true);
  ::SetConsoleMode(standard_input(), mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  std::cerr << prompt << std::flush;
  auto line = read_line();
  ::SetConsoleMode(standard_input(), g_saved_mode);
  g_echo_off.store(false);
  // The Enter key was not echoed either.
  std::cerr << '\n';
  return line;
}

void restore_echo_after_signal() {
  if (g_echo_off.load()) ::SetConsoleMode(standard_input(), g_saved_mode);
}

}  // namespace tarvox::shell::cli
