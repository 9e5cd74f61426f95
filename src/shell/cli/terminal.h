#pragma once
// The three standard streams as the terminal interface sees them: which are
// terminals, whether colour may be used, and line input from a person.

#include <optional>
#include <string>
#include <string_view>

namespace tarvox::shell::cli {

struct Terminal {
  bool input = false;     // standard input is a terminal
  bool output = false;    // standard output is a terminal
  bool errors = false;    // standard error is a terminal
  bool no_color = false;  // NO_COLOR is set

  static Terminal of_this_process(bool no_color);

  bool colour_output() const { return output && !no_color; }
  bool colour_errors() const { return errors && !no_color; }
};

// One line of standard input without its line feed; none at end of input.
std::optional<std::string> read_line();

// The same from a terminal with echo off, so what is typed never shows; the
// echo comes back afterwards, also when a signal ends the program meanwhile.
// `prompt` goes to standard error once the echo is off, so nothing typed in
// answer to it can show.
std::optional<std::string> read_hidden_line(std::string_view prompt);

// Puts the echo back if read_hidden_line turned it off. Async-signal-safe: for
// the interrupt handler.
void restore_echo_after_signal();

}  // namespace tarvox::shell::cli
