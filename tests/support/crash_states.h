#pragma once
// The states a power cut can leave on the disk, given what the program did to
// it (a RecordingPlatform log) and what was on the disk before.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/recording_platform.h"

namespace tarvox::testing {

// Absolute path (as the core spells it) → the file's bytes, or none for a
// directory.
using DiskState = std::map<std::string, std::optional<std::string>>;

// Every file and directory below `root`, `root` itself left out.
DiskState disk_state(const std::string& root);

struct CrashState {
  DiskState disk;
  // The power went after the operation had returned: whatever it reported
  // must hold.
  bool after_return = false;
  std::size_t ops_done = 0;  // the first crash point that gives this state
};

struct CrashStates {
  std::vector<CrashState> states;  // distinct, in order of first appearance
  std::size_t generated = 0;       // before duplicates were dropped
  std::size_t bounded_points = 0;  // crash points whose choices had to be cut
};

// The weak persistence model, applied at every crash point (after 0, 1, …, all
// recorded operations), below `root`, which holds `before`; see
// crash_states.cpp.
CrashStates crash_states(const std::string& root, const DiskState& before,
                         std::vector<DiskOp> ops);

// Makes the disk below `root` hold exactly `state`, every file's last-write
// time a while in the past (the crash happened before the recovery starts).
void materialise(const std::string& root, const DiskState& state);

}  // namespace tarvox::testing
