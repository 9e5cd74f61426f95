#pragma once
// Recognisers for the TOML tokens that need more than one character of
// look-ahead: the four string forms, numbers, date-times and comments. Each
// checks the token starting at `at` and returns the offset just past it.

#include <cstddef>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "formats/toml/document.h"
#include "formats/toml/toml.h"

namespace tarvox::toml {

struct Scanned {
  std::size_t end = 0;
  ValueKind kind = ValueKind::String;
};

// Tab and the characters a TOML text may never hold raw outside strings that
// allow them: U+0000..U+0008, U+000A..U+001F, U+007F.
bool is_control(char c);
bool is_bare_key_char(char c);

// Basic, multi-line basic, literal or multi-line literal string at `at`.
tl::expected<Scanned, SyntaxError> scan_string(std::string_view text, std::size_t at);

// Integer, float, offset/local date-time, local date or local time at `at`.
tl::expected<Scanned, SyntaxError> scan_number_or_date(std::string_view text, std::size_t at);

// A comment starting with '#' at `at`; ends before the line break.
tl::expected<std::size_t, SyntaxError> scan_comment(std::string_view text, std::size_t at);

}  // namespace tarvox::toml
