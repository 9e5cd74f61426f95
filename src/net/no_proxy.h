#pragma once
// Whether NO_PROXY exempts a host, by the rules curl applies, so that a client
// without curl's own lookup treats the variable exactly as the Linux build
// does. Pure code, tested on every target.

#include <string_view>

namespace tarvox::net {

// `host` is a URL's serialised host: an ASCII domain, dotted IPv4 or
// bracketed IPv6. `no_proxy` is the variable's value: "*" exempts every host;
// otherwise a list separated by commas (blanks around entries allowed) of
// domains, matching the domain itself and every name under it (a leading or
// trailing dot ignored, letter case too), or IP addresses with an optional
// "/bits" prefix length.
bool bypasses_proxy(std::string_view host, std::string_view no_proxy);

}  // namespace tarvox::net
