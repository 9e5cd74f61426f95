#pragma once
// The character classes that keys and model ids are checked against. Text is
// read as UTF-8; a byte that does not start a well-formed sequence counts as
// an ordinary character of its own.

#include <string_view>

namespace tarvox::station {

// Unicode White_Space: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_white_space(char32_t code_point);
// U+0000..U+001F and U+007F..U+009F.
bool is_control_character(char32_t code_point);

// The text without leading and trailing white space.
std::string_view trim_white_space(std::string_view text);
bool contains_white_space(std::string_view text);
bool contains_control_character(std::string_view text);

}  // namespace tarvox::station
