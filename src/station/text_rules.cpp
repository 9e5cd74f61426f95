#include "station/text_rules.h"

#include <cstddef>
#include <cstdint>

namespace tarvox::station {
namespace {

// Stands for a byte that does not start a well-formed sequence: neither white
// space nor a control character.
constexpr char32_t kNotACharacter = 0xFFFFFFFF;

struct Decoded {
  char32_t code_point;
  std::size_t length;
};

bool byte_in(std::string_view text, std::size_t at, std::uint8_t low, std::uint8_t high) {
  if (at >= text.size()) return false;
  const auto byte = static_cast<std::uint8_t>(text[at]);
  return byte >= low && byte <= high;
}

// The character that starts at `at`, or kNotACharacter for one byte when no
// well-formed sequence (RFC 3629: no overlong form, no surrogate) starts there.
Decoded decode(std::string_view text, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t code_point = 0;
  std::uint8_t second_low = 0x80;
  std::uint8_t second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    return {kNotACharacter, 1};
  }
  for (std::size_t i = 1; i < length; ++i) {
    const bool well_formed = i == 1 ? byte_in(text, at + i, second_low, second_high)
                                    : byte_in(text, at + i, 0x80, 0xBF);
    if (!well_formed) return {kNotACharacter, 1};
    code_point = (code_point << 6) | (static_cast<std::uint8_t>(text[at + i]) & 0x3F);
  }
  return {code_point, length};
}

template <class Predicate>
bool contains(std::string_view text, Predicate matches) {
  for (std::size_t at = 0; at < text.size();) {
    const Decoded next = decode(text, at);
    if (matches(next.code_point)) return true;
    at += next.length;
  }
  return false;
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_control_character(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

std::string_view trim_white_space(std::string_view text) {
  // Decoding runs forward only, so one pass notes where the first
  // non-white character starts and where the last one ends.
  std::size_t first = text.size();
  std::size_t end = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Decoded next = decode(text, at);
    if (!is_white_space(next.code_point)) {
      if (first == text.size()) first = at;
      end = at + next.length;
    }
    at += next.length;
  }
  return first == text.size() ? std::string_view() : text.substr(first, end - first);
}

bool contains_white_space(std::string_view text) { return contains(text, is_white_space); }

bool contains_control_character(std::string_view text) {
  return contains(text, is_control_character);
}

}  // namespace tarvox::station
