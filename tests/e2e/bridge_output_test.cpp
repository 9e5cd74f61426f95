// The --stdio bridge as a process whose reader has gone away: nothing is
// listening, so no later request may run and the process must not wait for
// input that nobody will answer.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>

#include "support/child_process.h"
#include "support/fake_station.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

TEST(BridgeOutputTest, LostOutputEndsTheBridgeWithoutRunningLaterRequests) {
  testing::TempHome home;
  testing::FakeStation station;
  testing::serve_catalog(station.routes(), "/v1/models", R"({"data":[{"id":"m"}]})");
  testing::ChildProcess bridge(TARVOX_BINARY, {"--stdio"},
                               {"HOME=" + home.path(), "PATH=/nonexistent"});
  bridge.close_stdout();
  // Input stays open: the bridge has to end on its own.
  bridge.write(R"({"id":1,"cmd":"restore_points","args":{}})" "\n"
               R"({"id":2,"cmd":"discover_models","args":{"input":{"client":"claude",)"
               R"("apiKey":"sk-output-lost-test","baseUrl":")" + station.base_url() + "\"}}}\n");
  const auto status = bridge.wait_for(std::chrono::seconds(10));
  ASSERT_TRUE(status) << "the bridge kept running without anyone to answer";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_NE(WEXITSTATUS(*status), 0);
  EXPECT_EQ(station.requests(), 0);
}

}  // namespace
}  // namespace tarvox
