// Every write-side step of an import and of a restore, for every client, made
// to fail right there (or carried out with the flush that makes it durable
// failing): the files are then as before or as fully imported, the reported
// error leaves no temporary file, and a restore from that state brings the
// original files back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/crash_proof.h"

namespace tarvox {
namespace {

using testing::CrashProof;
using testing::FaultPlatform;
using testing::Op;
using testing::World;

class FailingStep : public CrashProof {
 protected:
  // Runs `operation` once per write-side step, that step failing.
  void fail_each_step(const testing::Operation& prepare, const testing::Operation& operation) {
    each_step(prepare, operation, [&](World& world, Op op, int n) {
      FaultPlatform os;
      os.fail(op, testing::nth_call(n));
      const bool reported_error = !operation(os, world);
      if (reported_error) {
        EXPECT_EQ(testing::temporary_files(world.home), std::vector<std::string>{});
      }
    });
  }

  // Runs `operation` once per change of a name (a new directory, a rename, a
  // deletion), that change carried out but not made durable: the operation
  // must not report success.
  void fail_each_flush(const testing::Operation& prepare, const testing::Operation& operation) {
    each_step(
        prepare, operation,
        [&](World& world, Op op, int n) {
          FaultPlatform os;
          os.fail_after(op, testing::nth_call(n));
          EXPECT_FALSE(operation(os, world));
          EXPECT_EQ(testing::temporary_files(world.home), std::vector<std::string>{});
        },
        {Op::CreateDirectories, Op::ReplaceFile, Op::SwapFile, Op::RemoveFile});
  }
};

TEST_P(FailingStep, ImportWithAFailingStep) {
  fail_each_step(testing::kNothing, testing::import_of(GetParam().client));
}

TEST_P(FailingStep, RestoreWithAFailingStep) {
  fail_each_step(testing::import_of(GetParam().client), testing::restore_of(GetParam().client));
}

TEST_P(FailingStep, ImportWithAFailingFlushOfADirectory) {
  fail_each_flush(testing::kNothing, testing::import_of(GetParam().client));
}

TEST_P(FailingStep, RestoreWithAFailingFlushOfADirectory) {
  fail_each_flush(testing::import_of(GetParam().client), testing::restore_of(GetParam().client));
}

INSTANTIATE_TEST_SUITE_P(Clients, FailingStep,
                         ::testing::ValuesIn(testing::crash_proof_scenarios()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvox
