#pragma once
// The special schemes and their default ports.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvox::url {

// None for "file" and for every scheme that is not special.
std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace tarvox::url
