#pragma once

#include <string_view>

namespace tarvox::shell {

// The one way the program ends on an unrecoverable start-up error: the message
// on standard error and exit status 1. (The window build also shows it in a
// modal dialog titled "Tarvox Connect".)
[[noreturn]] void fatal_error(std::string_view message);

}  // namespace tarvox::shell
