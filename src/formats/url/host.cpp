#include "formats/url/host.h"

#include <algorithm>

#include "formats/url/idna.h"
#include "formats/url/ip_address.h"
#include "formats/url/percent_encode.h"
#include "util/utf8.h"

namespace tarvox::url {
namespace {

bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c < 0x20 || c == '%' || c == 0x7F;
}

template <class Predicate>
bool contains_any(std::string_view text, Predicate predicate) {
  return std::any_of(text.begin(), text.end(),
                     [&](char c) { return predicate(static_cast<unsigned char>(c)); });
}

std::optional<std::string> parse_ipv6_host(std::string_view input) {
  if (input.size() < 2 || input.back() != ']') return std::nullopt;
  const auto address = parse_ipv6(input.substr(1, input.size() - 2));
  if (!address) return std::nullopt;
  return "[" + *address + "]";
}

std::optional<std::string> parse_opaque_host(std::string_view input) {
  if (contains_any(input, is_forbidden_host_code_point)) return std::nullopt;
  return percent_encode(input, EncodeSet::C0Control);
}

std::optional<std::string> parse_domain(std::string_view input) {
  const auto domain = utf8::replace_invalid(percent_decode(input));
  auto ascii = domain_to_ascii(domain);
  if (!ascii || contains_any(*ascii, is_forbidden_domain_code_point)) return std::nullopt;
  if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

}  // namespace

std::optional<std::string> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') return parse_ipv6_host(input);
  if (is_opaque) return parse_opaque_host(input);
  return parse_domain(input);
}

}  // namespace tarvox::url
