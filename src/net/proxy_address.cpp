/*
 * Takes a proxy address apart by cutting each piece off the text before the next is looked for:
 * scheme, path, credentials, then host and port. The order matters, since each search for a
 * separator relies on the earlier pieces being gone.
 */
#include "net/proxy_address.h"

#include <charconv>

#include "formats/url/percent_encode.h"

namespace tarvox::net {
namespace {

std::string ascii_lowercase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::optional<std::uint16_t> port_number(std::string_view digits) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Checked before the narrowing cast, which would turn 65536 into 0.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      value == 0 || value > 65535) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// Splits "host[:port]" (host possibly "[v6]") into `address`.
bool read_host_and_port(std::string_view text, ProxyAddress& address) {
  std::size_t host_end = text.rfind(':');
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    // "[::1]:3128" splits at index 5, just after the bracket, and not at a colon inside the
    // address; with nothing after the bracket the default port stays.
    host_end = close + 1 < text.size() ? close + 1 : std::string_view::npos;
    if (host_end != std::string_view::npos && text[host_end] != ':') return false;
  }
  address.host = std::string(text.substr(0, host_end));
  if (address.host.empty()) return false;
  if (host_end == std::string_view::npos) return true;
  const auto port = port_number(text.substr(host_end + 1));
  if (!port) return false;
  address.port = *port;
  return true;
}

}  // namespace

std::optional<ProxyAddress> parse_proxy_address(std::string_view text) {
  ProxyAddress address;
  address.scheme = "http";
  if (const std::size_t separator = text.find("://"); separator != std::string_view::npos) {
    address.scheme = ascii_lowercase(text.substr(0, separator));
    text.remove_prefix(separator + 3);
  }
  text = text.substr(0, text.find('/'));  // a trailing path means nothing to a proxy
  // The last "@" ends the credentials and the first ":" inside them ends the user name, so
  // "user:p@ss@host:8080" gives the password "p@ss". Decoding comes after the split, so an encoded
  // separator stays part of its value.
  if (const std::size_t at = text.rfind('@'); at != std::string_view::npos) {
    const std::string_view credentials = text.substr(0, at);
    const std::size_t colon = credentials.find(':');
    address.username = url::percent_decode(credentials.substr(0, colon));
    if (colon != std::string_view::npos) {
      address.password = url::percent_decode(credentials.substr(colon + 1));
    }
    text.remove_prefix(at + 1);
  }
  if (!read_host_and_port(text, address)) return std::nullopt;
  return address;
}

}  // namespace tarvox::net
