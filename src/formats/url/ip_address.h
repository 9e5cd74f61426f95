#pragma once
// IPv4 and IPv6 host addresses: the URL Standard's lenient parsers and its
// canonical serialisations.

#include <optional>
#include <string>
#include <string_view>

namespace tarvox::url {

// Whether an ASCII domain must be read as an IPv4 address: its last label
// (ignoring one trailing dot) is decimal digits or a valid IPv4 number.
bool ends_in_a_number(std::string_view domain);

// One to four parts, each decimal, octal ("0" prefix) or hex ("0x" prefix),
// the last one filling the remaining bytes. The dotted decimal form, or none.
std::optional<std::string> parse_ipv4(std::string_view domain);

// The text between the brackets. The compressed lower-case form without
// brackets, or none.
std::optional<std::string> parse_ipv6(std::string_view text);

}  // namespace tarvox::url
