#include "shell/cli/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <iostream>

namespace tarvox::shell::cli {
namespace {

// Written before the echo goes off and read by the signal handler.
termios g_saved_mode{};
volatile std::sig_atomic_t g_echo_off = 0;

}  // namespace

Terminal Terminal::of_this_process(bool no_color) {
  return {::isatty(STDIN_FILENO) == 1, ::isatty(STDOUT_FILENO) == 1, ::isatty(STDERR_FILENO) == 1,
          no_color};
}

std::optional<std::string> read_line() {
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  return line;
}

std::optional<std::string> read_hidden_line(std::string_view prompt) {
  termios mode{};
  if (::tcgetattr(STDIN_FILENO, &mode) != 0) return std::nullopt;
  g_saved_mode = mode;
  g_echo_off = 1;
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &mode);
  std::cerr << prompt;
  auto line = read_line();
  ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_mode);
  g_echo_off = 0;
  // The Enter key was not echoed either.
  std::cerr << '\n';
  return line;
}

void restore_echo_after_signal() {
  if (g_echo_off != 0) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_mode);
}

}  // namespace tarvox::shell::cli
