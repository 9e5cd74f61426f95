#pragma once
// A proxy address as the proxy variables hold it, read the way curl reads
// one: "[scheme://][user[:password]@]host[:port]", scheme "http" when none is
// written, port 1080 when none is written. Pure code, tested on every target.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvox::net {

struct ProxyAddress {
  std::string scheme;    // lowercase
  std::string host;      // as written; an IPv6 address keeps its brackets
  std::uint16_t port = 1080;
  std::string username;  // percent-decoded
  std::string password;  // percent-decoded
};

// None when the text names no host or its port is not a number from 1 to 65535.
std::optional<ProxyAddress> parse_proxy_address(std::string_view text);

}  // namespace tarvox::net
