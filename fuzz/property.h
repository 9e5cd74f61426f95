#pragma once
// A property every fuzz target states about what it was given: when it does
// not hold, the run stops at once, so libFuzzer keeps the input as a crash.

#include <cstdio>
#include <cstdlib>

namespace tarvox::fuzz {

inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property violated: %s\n", property);
  std::abort();
}

}  // namespace tarvox::fuzz
