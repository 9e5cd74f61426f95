#pragma once

#include <string_view>

namespace tarvox::shell {

// Puts the message in front of a person and returns once they dismissed it
// (the window program's modal error dialog).
using ShowFatalMessage = void (*)(std::string_view message);

// The one way the program ends on an unrecoverable start-up error: `show`
// first when given, then the message and a line feed on standard error, then
// exit status 1. The headless bridge passes no `show`: it never waits for a
// person.
[[noreturn]] void fatal_error(std::string_view message, ShowFatalMessage show = nullptr);

}  // namespace tarvox::shell
