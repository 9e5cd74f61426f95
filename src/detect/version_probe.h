#pragma once
// Runs a client's command-line program once with "--version" and reads the
// version it prints. Never blocks on a program that does not end.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace tarvox {

inline constexpr std::chrono::seconds kVersionProbeLimit{2};
inline constexpr std::chrono::milliseconds kVersionPollInterval{20};
inline constexpr std::size_t kMaxVersionOutputBytes = 8192;

// Set for the probed program so it makes no network calls of its own.
inline constexpr const char* kQuietClientVariable = "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC=1";

// None when the program cannot start, runs past the limit (it is killed and
// reaped), exits with a code other than 0, prints more than the cap, prints
// something other than UTF-8, or prints no version.
std::optional<std::string> probe_version(platform::Platform& os, const std::string& program);

}  // namespace tarvox
