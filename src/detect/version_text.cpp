#include "detect/version_text.h"

#include <cstddef>

#include "util/utf8.h"

namespace tarvox {
namespace {

// The characters with the Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// Decodes the character at `at` of text already known to be valid UTF-8.
char32_t decode(std::string_view text, std::size_t at, std::size_t length) {
  static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = static_cast<unsigned char>(text[at]) & kLeadMask[length];
  for (std::size_t i = 1; i < length; ++i) {
    c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  }
  return c;
}

std::optional<std::string> as_version(std::string_view piece) {
  const bool qualifies = !piece.empty() && piece.front() >= '0' && piece.front() <= '9' &&
                         piece.find('.') != std::string_view::npos;
  return qualifies ? std::optional<std::string>(piece) : std::nullopt;
}

}  // namespace

std::optional<std::string> version_in_output(std::string_view output) {
  if (!utf8::is_valid(output)) return std::nullopt;
  std::size_t piece_start = 0;
  std::size_t at = 0;
  while (at < output.size()) {
    const std::size_t length = sequence_length(static_cast<unsigned char>(output[at]));
    if (is_white_space(decode(output, at, length))) {
      if (auto version = as_version(output.substr(piece_start, at - piece_start))) return version;
      piece_start = at + length;
    }
    at += length;
  }
  return as_version(output.substr(piece_start));
}

}  // namespace tarvox
