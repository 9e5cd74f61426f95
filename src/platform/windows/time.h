#pragma once
// Windows counts time in 100-nanosecond ticks since 1601-01-01 UTC; the
// interface counts from 1970.

#include <cstdint>

#include "platform/windows/handle.h"

namespace tarvox::platform {

inline constexpr std::int64_t kTicksPerSecond = 10'000'000;
inline constexpr std::int64_t kTicksFrom1601To1970 = 11'644'473'600 * kTicksPerSecond;

inline std::int64_t ticks_since_1970(FILETIME time) {
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<std::int64_t>(ticks) - kTicksFrom1601To1970;
}

}  // namespace tarvox::platform
