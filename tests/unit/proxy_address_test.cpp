#include "net/proxy_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvox::net {
namespace {

// "scheme host port user password", or "none".
std::string read(const char* text) {
  const auto address = parse_proxy_address(text);
  if (!address) return "none";
  return address->scheme + " " + address->host + " " + std::to_string(address->port) + " " +
         address->username + " " + address->password;
}

TEST(ProxyAddress, ReadsTheAddressAsCurlDoes) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"http://proxy.corp:8080", "http proxy.corp 8080  "},
      {"proxy.corp:8080", "http proxy.corp 8080  "},
      {"proxy.corp", "http proxy.corp 1080  "},
      {"HTTP://proxy.corp:3128/", "http proxy.corp 3128  "},
      {"socks5://127.0.0.1:1080", "socks5 127.0.0.1 1080  "},
      {"http://[::1]:8080", "http [::1] 8080  "},
      {"http://[::1]", "http [::1] 1080  "},
      {"http://user:p%40ss@proxy.corp:8080", "http proxy.corp 8080 user p@ss"},
      {"http://us%3Aer@proxy.corp", "http proxy.corp 1080 us:er "},
      {"http://proxy.corp:0", "none"},
      {"http://proxy.corp:65536", "none"},
      {"http://proxy.corp:80x", "none"},
      {"http://:8080", "none"},
      {"http://[::1", "none"},
      {"http://[::1]x", "none"},
      {"", "none"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(read(text), expected) << text;
}

}  // namespace
}  // namespace tarvox::net
