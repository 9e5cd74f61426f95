// `tarvox-connect test` and the bridge's test_connection through the real
// executable, against a station on 127.0.0.1 that speaks Anthropic Messages
// only: the same record from both, the cause on standard error, the key
// nowhere in what either prints.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/arguments.h"
#include "support/bridge_session.h"
#include "support/process.h"
#include "support/station_home.h"

namespace tarvox {
namespace {

using testing::BridgeSession;
using testing::ProcessOutput;

constexpr const char* kKey = "sk-test-e2e-probe-61f0";
constexpr const char* kCatalog = R"({"data":[{"id":"claude-sonnet-4-5"},{"id":"gpt-5"}]})";
constexpr const char* kAnswer =
    "event: content_block_delta\n"
    R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Hi"}})"
    "\n\n";

class ConnectionTestE2eTest : public ::testing::Test, protected testing::StationHome {
 protected:
  ConnectionTestE2eTest() : StationHome(kCatalog) {
    station.routes().Post("/v1/messages", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(kAnswer, "text/event-stream");
    });
  }

  void TearDown() override { EXPECT_EQ(seen_.find(kKey), std::string::npos); }

  ProcessOutput run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), TARVOX_BINARY);
    ProcessOutput output = testing::run_process(
        arguments, {"HOME=" + home->path(), "PATH=/nonexistent", std::string("TARVOX_API_KEY=") + kKey},
        "");
    seen_ += output.out + output.err;
    return output;
  }

  std::string seen_;
};

// The times differ from one request to the next; nothing else does.
json::Value without_times(json::Value record) {
  record.erase("firstByteMs");
  record.erase("firstTextMs");
  return record;
}

TEST_F(ConnectionTestE2eTest, TheTerminalAndTheBridgeGiveTheSameRecord) {
  ASSERT_EQ(run({"import", "--client", "claude", "--station", station.base_url(), "--models",
                 "claude-sonnet-4-5", "--default", "claude-sonnet-4-5", "--yes"})
                .exit_code,
            0);
  const ProcessOutput tested = run({"test", "--client", "claude", "--json"});
  ASSERT_EQ(tested.exit_code, 0) << tested.err;
  const auto record = json::parse(tested.out);
  ASSERT_TRUE(record) << tested.out;

  BridgeSession bridge(*home);
  const json::Value reply =
      bridge.call("test_connection", app::encode_connection_test_arguments({Client::Claude, {}, {}}));
  seen_ += bridge.transcript();
  ASSERT_EQ(reply["ok"], true) << reply["error"];
  EXPECT_EQ(without_times(*record), without_times(reply["result"]));
  EXPECT_EQ((*record)["protocol"], "anthropic-messages");
  EXPECT_EQ((*record)["modelAsked"], "claude-sonnet-4-5");

  const ProcessOutput shown = run({"test", "--client", "claude"});
  EXPECT_EQ(shown.exit_code, 0);
  EXPECT_NE(shown.out.find("中转站已用文字回答：claude，" + station.base_url()), std::string::npos)
      << shown.out;
}

TEST_F(ConnectionTestE2eTest, AFailedTestExitsOneWithItsCause) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"test", "--client", "claude"}, "Claude Code 终端版 当前没有指向中转站，请先导入配置。"},
      {{"test", "--client", "codex", "--station", station.base_url(), "--model", "gpt-5"},
       "此地址没有提供 OpenAI Responses 接口（/responses），Codex 无法通过它工作。"
       "请检查 API 基础地址，并确认中转站支持 Responses 接口。"},
      {{"test", "--client", "codex", "--station", station.base_url(), "--model", "gpt-9"},
       "所选模型不在本次密钥返回的目录中，或存在重复选择。请重新获取模型。"},
  };
  for (const auto& [arguments, message] : cases) {
    const ProcessOutput output = run(arguments);
    EXPECT_EQ(output.exit_code, 1) << message;
    EXPECT_EQ(output.err, message + "\n");
    EXPECT_EQ(output.out, "");
  }
  const ProcessOutput misuse = run({"test", "--client", "claude", "--key-stdin"});
  EXPECT_EQ(misuse.exit_code, 2);
}

}  // namespace
}  // namespace tarvox
