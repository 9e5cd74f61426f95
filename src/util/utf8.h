#pragma once
// UTF-8 checks shared by the readers and by every message that shows a path,
// and the decoding and encoding of single code points.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvox::utf8 {

// Well-formed UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool is_valid(std::string_view bytes);

// Offset of the first byte that does not begin a well-formed sequence; none
// when the whole text is well-formed.
std::optional<std::size_t> first_invalid(std::string_view bytes);

// The text with every ill-formed sequence replaced by U+FFFD (one replacement
// per maximal ill-formed subpart, as browsers decode).
std::string replace_invalid(std::string_view bytes);

// The code point whose sequence starts at `at` in well-formed UTF-8; `at`
// moves past it.
char32_t decode_next(std::string_view well_formed, std::size_t& at);

// Appends the UTF-8 form of a Unicode scalar value.
void append(std::string& out, char32_t code_point);

}  // namespace tarvox::utf8
