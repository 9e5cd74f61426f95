#pragma once
// Between a scalar's TOML spelling and its meaning: decoding text that the
// scanner accepted, and spelling new strings and keys.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvox::toml {

// The content of a string in any of its four forms, or of a quoted or bare key.
// `raw` must be text the scanner accepted.
std::string decode_string(std::string_view raw);
std::string decode_key(std::string_view raw);

std::int64_t decode_integer(std::string_view raw);

// Finite values, infinities and NaN.
double decode_float(std::string_view raw);

// RFC 3339 spelling of a date-time, date or time: 'T' between date and time,
// upper-case 'Z'.
std::string normalise_date_time(std::string_view raw);

// A string value as TOML text: a literal string when that spares escaping
// backslashes (Windows paths), otherwise a basic string.
std::string render_string(std::string_view value);

// A key part as TOML text: bare when it can be, otherwise a basic string.
std::string render_key(std::string_view name);

}  // namespace tarvox::toml
