/*
 * Percent-encodes bytes according to a chosen set and decodes "%XX" back to bytes. The predicates
 * build on one another and are evaluated at compile time into kMembership, one table of 256 flags
 * per EncodeSet, so encoding a byte takes one lookup. percent_encode wraps append_percent_encoded,
 * which adds to a string the caller already has.
 */
#include "formats/url/percent_encode.h"

#include <array>
#include <cstddef>
#include <optional>

namespace tarvox::url {
namespace {

// The upper bound takes in DEL and every byte of a non-ASCII UTF-8 sequence.
constexpr bool in_c0_control_set(unsigned char byte) { return byte < 0x20 || byte > 0x7E; }

constexpr bool in_fragment_set(unsigned char byte) {
  return in_c0_control_set(byte) || byte == ' ' || byte == '"' || byte == '<' || byte == '>' ||
         byte == '`';
}

constexpr bool in_query_set(unsigned char byte) {
  return in_c0_control_set(byte) || byte == ' ' || byte == '"' || byte == '#' || byte == '<' ||
         byte == '>';
}

constexpr bool in_special_query_set(unsigned char byte) {
  return in_query_set(byte) || byte == '\'';
}

// Built on in_query_set, not in_special_query_set, so an apostrophe stays as it is in paths,
// userinfo and components.
constexpr bool in_path_set(unsigned char byte) {
  return in_query_set(byte) || byte == '?' || byte == '^' || byte == '`' || byte == '{' ||
         byte == '}';
}

constexpr bool in_userinfo_set(unsigned char byte) {
  return in_path_set(byte) || byte == '/' || byte == ':' || byte == ';' || byte == '=' ||
         byte == '@' || (byte >= '[' && byte <= '^') || byte == '|';
}

// The range '$' to '&' includes '%', which no other set here holds. Only Component therefore
// escapes a '%' already in the text; the rest leave "%20" unchanged.
constexpr bool in_component_set(unsigned char byte) {
  return in_userinfo_set(byte) || (byte >= '$' && byte <= '&') || byte == '+' || byte == ',';
}

constexpr bool in_set(unsigned char byte, EncodeSet set) {
  switch (set) {
    case EncodeSet::C0Control: return in_c0_control_set(byte);
    case EncodeSet::Fragment: return in_fragment_set(byte);
    case EncodeSet::Query: return in_query_set(byte);
    case EncodeSet::SpecialQuery: return in_special_query_set(byte);
    case EncodeSet::Path: return in_path_set(byte);
    case EncodeSet::Userinfo: return in_userinfo_set(byte);
    case EncodeSet::Component: return in_component_set(byte);
  }
  return true;
}

using Membership = std::array<bool, 256>;
// Relies on Component being the last enumerator; one added after it would have no table.
constexpr std::size_t kSetCount = static_cast<std::size_t>(EncodeSet::Component) + 1;

// One lookup per byte: paths and queries of several MiB are encoded in one
// cheap pass.
constexpr std::array<Membership, kSetCount> kMembership = [] {
  std::array<Membership, kSetCount> tables{};
  for (std::size_t set = 0; set < tables.size(); ++set) {
    // The counter is wider than a byte because an unsigned char would wrap at 255 and never reach
    // 256.
    for (std::size_t byte = 0; byte < 256; ++byte) {
      tables[set][byte] =
          in_set(static_cast<unsigned char>(byte), static_cast<EncodeSet>(set));
    }
  }
  return tables;
}();

std::optional<unsigned char> hex_value(char digit) {
  if (digit >= '0' && digit <= '9') return static_cast<unsigned char>(digit - '0');
  if (digit >= 'a' && digit <= 'f') return static_cast<unsigned char>(digit - 'a' + 10);
  if (digit >= 'A' && digit <= 'F') return static_cast<unsigned char>(digit - 'A' + 10);
  return std::nullopt;
}

}  // namespace

void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const Membership& members = kMembership[static_cast<std::size_t>(set)];
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (!members[byte]) {
      out += c;
      continue;
    }
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
  }
}

std::string percent_encode(std::string_view bytes, EncodeSet set) {
  std::string out;
  out.reserve(bytes.size());
  append_percent_encoded(out, bytes, set);
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a "%4" at the very end is copied as it is.
    const auto high = text[i] == '%' && i + 2 < text.size() ? hex_value(text[i + 1]) : std::nullopt;
    const auto low = high ? hex_value(text[i + 2]) : std::nullopt;
    // Only the '%' is copied and the scan goes on at the next byte, so "%%41" still decodes to
    // "%A".
    if (!low) {
      out += text[i];
      continue;
    }
    out += static_cast<char>((*high << 4) | *low);
    // Skips the two digits. Output is not scanned again: "%2541" becomes "%41", not "A".
    i += 2;
  }
  return out;
}

}  // namespace tarvox::url
