// Every write-side step of an import and of a restore, for every client, ending
// the process right there (in a forked child): the files are then as before or
// as fully imported, and a restore from that state brings the original files
// back. A temporary file may remain, as after any crash.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/crash_proof.h"

namespace tarvox {
namespace {

using testing::CrashProof;
using testing::FaultPlatform;
using testing::Op;
using testing::World;

class EndedAtAStep : public CrashProof {
 protected:
  void crash_at_each_step(const testing::Operation& prepare, const testing::Operation& operation) {
    each_step(prepare, operation, [&](World& world, Op op, int n) {
      ASSERT_EQ(run_crashing(world, op, n, operation), FaultPlatform::kCrashStatus);
    });
  }

 private:
  static int run_crashing(const World& world, Op op, int n, const testing::Operation& operation) {
    const pid_t child = ::fork();
    if (child == 0) {
      FaultPlatform os;
      os.crash(op, testing::nth_call(n));
      (void)operation(os, world);
      std::_Exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_P(EndedAtAStep, ImportEndedAtAStep) {
  crash_at_each_step(testing::kNothing, testing::import_of(GetParam().client));
}

TEST_P(EndedAtAStep, RestoreEndedAtAStep) {
  crash_at_each_step(testing::import_of(GetParam().client), testing::restore_of(GetParam().client));
}

INSTANTIATE_TEST_SUITE_P(Clients, EndedAtAStep,
                         ::testing::ValuesIn(testing::crash_proof_scenarios()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvox
