#include "net/no_proxy.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvox::net {
namespace {

struct Case {
  const char* host;
  const char* no_proxy;
  bool bypasses;
};

TEST(NoProxy, MatchesHostsAsCurlDoes) {
  const std::vector<Case> cases = {
      {"relay.example.com", "", false},
      {"relay.example.com", "*", true},
      {"relay.example.com", "*.example.com", false},  // no wildcards but the lone star
      {"relay.example.com", "example.com", true},
      {"relay.example.com", ".example.com", true},
      {"relay.example.com", "example.com.", true},
      {"relay.example.com", "EXAMPLE.COM", true},
      {"relay.example.com.", "relay.example.com", true},
      {"example.com", "example.com", true},
      {"example.com", ".example.com", true},
      {"notexample.com", "example.com", false},
      {"example.com", "relay.example.com", false},
      {"relay.example.com", "other.org,example.com", true},
      {"relay.example.com", " other.org , example.com ", true},
      {"relay.example.com", ",,example.com", true},
      {"relay.example.com", "other.org example.com", false},  // a blank ends the list
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1", "127.0.0.2", false},
      {"127.0.0.1", "127.0.0.0/8", true},
      {"128.0.0.1", "127.0.0.0/8", false},
      {"10.1.2.3", "10.1.0.0/16", true},
      {"10.2.2.3", "10.1.0.0/16", false},
      {"127.0.0.1", "127.0.0.0/0", false},  // no prefix length means the whole address
      {"127.0.0.1", "127.0.0.1/33", false},
      {"127.0.0.1", "localhost", false},
      {"127.0.0.1", "0.0.1", false},
      {"[::1]", "::1", true},
      {"[::1]", "0:0:0:0:0:0:0:1", true},
      {"[::1]", "[::1]", false},  // entries are written without brackets
      {"[2001:db8::5]", "2001:db8::/32", true},
      {"[2001:db9::5]", "2001:db8::/32", false},
      {"[2001:db8::5]", "2001:db8::4/127", true},
      {"[2001:db8::5]", "2001:db8::6/127", false},
      {"[::1]", "127.0.0.1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bypasses_proxy(c.host, c.no_proxy), c.bypasses) << c.host << " / " << c.no_proxy;
  }
}

}  // namespace
}  // namespace tarvox::net
