#pragma once
// The built-in public root certificates: Mozilla's set as Debian's
// ca-certificates ships it, concatenated as PEM and embedded at build time,
// so no locally added authority of the machine is ever trusted.

#include <string_view>

namespace tarvox::net {

std::string_view embedded_ca_roots();

}  // namespace tarvox::net
