#pragma once
// Which proxy a request uses: only the standard environment variables decide,
// never a system setting and never curl's own lookup.

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tarvox::net {

struct ProxySettings {
  std::string proxy;     // "" for a direct connection
  std::string no_proxy;  // hosts that bypass the proxy, as NO_PROXY lists them
};

// For a URL of `scheme` ("http" or "https"): {SCHEME}_PROXY, then ALL_PROXY;
// and NO_PROXY. Each name is looked up in upper case first, then in lower
// case; an empty value counts as unset.
ProxySettings proxy_from_environment(platform::Platform& os, std::string_view scheme);

}  // namespace tarvox::net
