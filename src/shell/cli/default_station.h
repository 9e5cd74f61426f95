#pragma once

#include <string_view>

namespace tarvox::shell::cli {

// The built-in station that the page offers first (its DEFAULT_STATION_URL),
// used when a command names no station.
inline constexpr std::string_view kDefaultStation = "https://api.tarvox.com";

}  // namespace tarvox::shell::cli
