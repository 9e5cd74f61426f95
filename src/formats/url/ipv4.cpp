/*
 * Decides whether a domain has to be an IPv4 address and turns such a domain into dotted decimal.
 * ends_in_a_number and parse_ipv4 each drop one trailing dot and read parts through
 * parse_ipv4_number, so both judge a part alike. parse_ipv4 gathers up to four numbers, checks
 * their ranges, packs them into 32 bits and lets serialize_ipv4 print the four bytes.
 */
#include "formats/url/ip_address.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace tarvox::url {
namespace {

// Any value past this is already out of range; capping keeps long digit runs
// from overflowing.
constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;

std::optional<unsigned> digit_value(char c, unsigned radix) {
  unsigned value = 0;
  if (c >= '0' && c <= '9') {
    value = static_cast<unsigned>(c - '0');
  } else if (c >= 'a' && c <= 'f') {
    value = static_cast<unsigned>(c - 'a' + 10);
  } else if (c >= 'A' && c <= 'F') {
    value = static_cast<unsigned>(c - 'A' + 10);
  } else {
    return std::nullopt;
  }
  if (value >= radix) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  unsigned radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    // "0x" alone leaves no digits, so the loop is skipped and the part counts as 0.
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (const char c : part) {
    const auto digit = digit_value(c, radix);
    if (!digit) return std::nullopt;
    value = std::min(value * radix + *digit, kSaturated);
  }
  return value;
}

bool is_all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out += '.';
  }
  return out;
}

}  // namespace

bool ends_in_a_number(std::string_view domain) {
  if (domain.empty()) return false;
  if (domain.back() == '.') domain.remove_suffix(1);
  const auto dot = domain.rfind('.');
  const auto last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  // The digit test also catches "08" or "09", which fail as octal; such a domain still counts as
  // IPv4, and parse_ipv4 then refuses it.
  return is_all_digits(last) || parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view domain) {
  if (!domain.empty() && domain.back() == '.') domain.remove_suffix(1);
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  for (;;) {
    // Checked before storing, so a fifth part is refused instead of written past the array.
    if (count == numbers.size()) return std::nullopt;
    const auto dot = domain.find('.');
    const auto number = parse_ipv4_number(domain.substr(0, dot));
    if (!number) return std::nullopt;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    domain.remove_prefix(dot + 1);
  }

  const std::uint64_t last = numbers[count - 1];
  const auto leading = std::span(numbers).first(count - 1);
  if (std::any_of(leading.begin(), leading.end(), [](std::uint64_t n) { return n > 255; })) {
    return std::nullopt;
  }
  // The last part fills the 5 - count bytes that remain: below 2^32 when alone, below 2^24 after
  // one part, below 256 after three.
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) return std::nullopt;

  std::uint64_t address = last;
  for (std::size_t i = 0; i < leading.size(); ++i) address += leading[i] << (8 * (3 - i));
  return serialize_ipv4(static_cast<std::uint32_t>(address));
}

}  // namespace tarvox::url
