#pragma once
// Every write-side step of an import and of a restore, for every client, made
// to fail (crash_proof_test) or to end the process (crash_proof_posix_test)
// right there. After each one, every client file must be byte for byte as
// before or as fully imported, and a restore from that state must bring the
// original files back.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "storage/locations.h"
#include "support/fault_platform.h"
#include "support/temp_home.h"
#include "util/result.h"

namespace tarvox::testing {

// Relative path → bytes of every file under the home outside the program's own
// folder, the home's own path written as "{HOME}" so that homes compare. The
// texts hold the key: compared, never printed.
using Snapshot = std::map<std::string, std::string>;

struct Scenario {
  const char* name;
  Client client;
  std::map<FileKind, std::string> seed;  // the files the user had
};

// Small homes with the files a user of each client already has.
std::vector<Scenario> crash_proof_scenarios();

// One home of the scenario: the user's files, nothing of the program's yet.
struct World {
  explicit World(const Scenario& scenario);
  Snapshot files() const;

  TempHome home;
  ConfigLocations locations = home.locations();
};

// The paths whose bytes are neither as in `first` nor as in `second` (an
// absent file counts as a state of its own). Only names, never contents.
std::vector<std::string> in_neither(const Snapshot& now, const Snapshot& first,
                                    const Snapshot& second);
std::vector<std::string> differing(const Snapshot& now, const Snapshot& expected);

std::vector<std::string> temporary_files(const TempHome& home);

using Operation = std::function<Status(FaultPlatform& os, const World& world)>;

extern const Operation kNothing;
Operation import_of(Client client);
Operation restore_of(Client client);
// A restore of what its preview shows, as the restore dialog does it.
Status restore_in(FaultPlatform& os, const World& world, Client client,
                  bool overwrite_modified = true);

class CrashProof : public ::testing::TestWithParam<Scenario> {
 protected:
  // The operation run with write-side step `op` hit for the `n`th time.
  using Disturbance = std::function<void(World& world, Op op, int n)>;

  // For every write-side step of an undisturbed run: a fresh home brought by
  // `prepare` to the state `operation` starts from, `disturb` running the
  // operation with that step hit, then the checks.
  // `only`: those steps alone; every write-side step when empty.
  void each_step(const Operation& prepare, const Operation& operation, const Disturbance& disturb,
                 const std::vector<Op>& only = {});

 private:
  // The client files before `prepare` and after `operation`.
  std::pair<Snapshot, Snapshot> both_ends(const Operation& prepare, const Operation& operation);
  // Whatever state a fault left, restoring while there is something to
  // restore (an interrupted import can leave both records) brings back exactly
  // the files the user had.
  void expect_original_after_restore(const World& world);

  Snapshot original_;
};

}  // namespace tarvox::testing
