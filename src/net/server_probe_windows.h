#pragma once
// Before WinHTTP is handed a request for an https address, the station's
// certificate is checked on a connection of our own: a TLS handshake (through
// the proxy's tunnel when there is one), the chain checked against the
// embedded roots, then the connection closed without a byte of application
// data. A station whose certificate fails thus never receives the request.

#include <cstdint>
#include <optional>
#include <string>

#include "net/proxy_address.h"
#include "net/tcp_connection_windows.h"

namespace tarvox::net {

struct Endpoint {
  std::string host;  // a URL host: a domain, dotted IPv4 or bracketed IPv6
  std::uint16_t port = 443;
};

enum class ProbeOutcome {
  Trusted,
  TimedOut,
  Refused,  // unreachable, the tunnel refused, TLS failed, or the chain is not trusted
};

ProbeOutcome probe_station(const Endpoint& station, const std::optional<ProxyAddress>& proxy,
                           Deadline deadline);

}  // namespace tarvox::net
