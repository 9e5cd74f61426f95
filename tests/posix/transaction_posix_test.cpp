// An import killed by a signal the moment its pending record is on disk, in a
// process of its own.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "storage/transaction.h"
#include "support/child_process.h"
#include "support/fault_platform.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

constexpr const char* kInterrupted = "上次导入被中断，请先点击恢复配置。";

struct CrashCase {
  const char* name;
  Client crashed;
  Client next;
  const char* pending_name;
};

class CrashAfterPending : public ::testing::TestWithParam<CrashCase> {
 protected:
  testing::TempHome home;
  ConfigLocations locations = home.locations();
};

TEST_P(CrashAfterPending, LeavesPendingRecordThatStopsTheNextImport) {
  const CrashCase& c = GetParam();
  const FileKind kind = primary_file(c.crashed);
  testing::write_file(path_of(locations, kind), "previous\n");
  testing::ChildProcess child(testing::helper_program("crash_after_pending"),
                              {home.path(), std::string(wire_id(c.crashed))});
  const int status = child.wait();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_EQ(testing::list_dir(locations.app_dir), std::vector<std::string>{c.pending_name});
  EXPECT_EQ(testing::read_file(path_of(locations, kind)), "previous\n");

  testing::FaultPlatform os{home.path()};
  const auto result = apply_changes(os, locations, c.next, {{kind, "previous\n", "previous\n"}});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kInterrupted);
}

INSTANTIATE_TEST_SUITE_P(
    Clients, CrashAfterPending,
    ::testing::Values(CrashCase{"Claude", Client::Claude, Client::Claude, "claude.pending.json"},
                      CrashCase{"CodexDesktopSharesCodexRecords", Client::CodexDesktop,
                                Client::Codex, "codex.pending.json"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvox
