#pragma once
// Which part of a program's "--version" output is its version.

#include <optional>
#include <string>
#include <string_view>

namespace tarvox {

// The first white-space separated piece (Unicode white space) that begins with
// an ASCII digit and contains a "."; none when no piece qualifies or the
// output is not valid UTF-8.
std::optional<std::string> version_in_output(std::string_view output);

}  // namespace tarvox
