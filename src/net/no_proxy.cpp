/*
 * Decides whether a host is exempt by testing it against the entries of the list until one
 * matches. The host's form picks the test once for the whole list: a host that reads as an IP
 * address is compared bit by bit with address entries, any other host by name, from the right.
 * Addresses of both families are reduced to bytes first, so one comparison serves both. An entry
 * that cannot be read as an address does not match an address host, and the search goes on to the
 * next.
 */
#include "net/no_proxy.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

#include "formats/url/ip_address.h"

namespace tarvox::net {
namespace {

using Address = std::vector<std::uint8_t>;  // 4 or 16 bytes, network order

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view without_trailing_dot(std::string_view name) {
  return !name.empty() && name.back() == '.' ? name.substr(0, name.size() - 1) : name;
}

// Takes the whole text or nothing: from_chars stops at the first character that is not a digit, so
// comparing `end` refuses "8x". A sign, a blank or an overflow is refused too.
std::optional<unsigned> decimal(std::string_view digits) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
    return std::nullopt;
  }
  return value;
}

// Four decimal parts of 0 to 255, nothing else.
std::optional<Address> ipv4_bytes(std::string_view text) {
  Address bytes;
  for (std::size_t part = 0; part < 4; ++part) {
    const std::size_t dot = text.find('.');
    // The first three parts must end at a dot and the fourth must not: "10.0.0" fails at its third
    // part, "1.2.3.4.5" at its fourth.
    if ((part < 3) == (dot == std::string_view::npos)) return std::nullopt;
    const auto value = decimal(text.substr(0, dot));
    if (!value || *value > 255) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(*value));
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  }
  return bytes;
}

// Through the URL parser's canonical form, which has at most one "::" and
// hexadecimal pieces only.
std::optional<Address> ipv6_bytes(std::string_view text) {
  const auto canonical = url::parse_ipv6(text);
  if (!canonical) return std::nullopt;
  const auto pieces_of = [](std::string_view run) {
    std::vector<std::uint16_t> pieces;
    while (!run.empty()) {
      const std::size_t colon = run.find(':');
      const std::string_view piece = run.substr(0, colon);
      std::uint16_t value = 0;
      std::from_chars(piece.data(), piece.data() + piece.size(), value, 16);
      pieces.push_back(value);
      run = colon == std::string_view::npos ? std::string_view() : run.substr(colon + 1);
    }
    return pieces;
  };
  const std::string_view whole = *canonical;
  const std::size_t gap = whole.find("::");
  std::vector<std::uint16_t> pieces = pieces_of(whole.substr(0, gap));
  if (gap != std::string_view::npos) {
    const std::vector<std::uint16_t> tail = pieces_of(whole.substr(gap + 2));
    // The gap stands for as many zero pieces as make eight: "fe80::1" has one piece before it and
    // one after, so the front grows to seven.
    pieces.resize(8 - tail.size(), 0);
    pieces.insert(pieces.end(), tail.begin(), tail.end());
  }
  Address bytes;
  for (const std::uint16_t piece : pieces) {
    bytes.push_back(static_cast<std::uint8_t>(piece >> 8));
    bytes.push_back(static_cast<std::uint8_t>(piece & 0xFF));
  }
  return bytes;
}

// The first `bits` bits agree; no prefix length means the whole address.
bool in_network(const Address& host, const Address& network, unsigned bits) {
  const unsigned whole = static_cast<unsigned>(host.size()) * 8;
  // An entry written with "/0" also arrives here as 0 and so compares the whole address.
  if (bits == 0) bits = whole;
  // Also keeps the index below within both addresses, which must have the same length.
  if (bits > whole) return false;
  for (unsigned bit = 0; bit < bits; ++bit) {
    const unsigned mask = 0x80u >> (bit % 8);
    if ((host[bit / 8] & mask) != (network[bit / 8] & mask)) return false;
  }
  return true;
}

bool matches_address(const Address& host, std::string_view entry) {
  const std::size_t slash = entry.find('/');
  unsigned bits = 0;
  if (slash != std::string_view::npos) {
    const auto parsed = decimal(entry.substr(slash + 1));
    if (!parsed) return false;
    bits = *parsed;
  }
  const std::string_view network_text = entry.substr(0, slash);
  // Reading the entry in the host's own family gives both sides the same length, which in_network
  // relies on.
  const auto network = host.size() == 4 ? ipv4_bytes(network_text) : ipv6_bytes(network_text);
  return network && in_network(host, *network, bits);
}

bool matches_domain(std::string_view host, std::string_view entry) {
  entry = without_trailing_dot(entry);
  if (!entry.empty() && entry.front() == '.') entry.remove_prefix(1);
  if (entry.size() == host.size()) return equal_ignoring_case(entry, host);
  return entry.size() < host.size() && host[host.size() - entry.size() - 1] == '.' &&
         equal_ignoring_case(entry, host.substr(host.size() - entry.size()));
}

// The entries in order. As curl reads the list, an entry followed by
// anything but a comma ends it.
std::vector<std::string_view> entries_of(std::string_view list) {
  std::vector<std::string_view> entries;
  std::size_t at = 0;
  while (at < list.size()) {
    while (at < list.size() && is_blank(list[at])) ++at;
    const std::size_t start = at;
    while (at < list.size() && !is_blank(list[at]) && list[at] != ',') ++at;
    if (at > start) entries.push_back(list.substr(start, at - start));
    while (at < list.size() && is_blank(list[at])) ++at;
    // So "a, b c, d" gives "a" and "b": after "b" and its blank comes "c", not a comma.
    if (at < list.size() && list[at] != ',') break;
    while (at < list.size() && list[at] == ',') ++at;
  }
  return entries;
}

}  // namespace

bool bypasses_proxy(std::string_view host, std::string_view no_proxy) {
  if (host.empty() || no_proxy.empty()) return false;
  // Only as the whole value; inside a list "*" is compared like any other entry.
  if (no_proxy == "*") return true;
  std::optional<Address> address;
  if (host.front() == '[' && host.back() == ']') {
    address = ipv6_bytes(host.substr(1, host.size() - 2));
  } else {
    address = ipv4_bytes(host);
  }
  const std::string_view name = without_trailing_dot(host);
  for (const std::string_view entry : entries_of(no_proxy)) {
    if (address ? matches_address(*address, entry) : matches_domain(name, entry)) return true;
  }
  return false;
}

}  // namespace tarvox::net
