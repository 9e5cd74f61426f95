// The request handling both transports share: where each command runs, and
// that every request gets exactly one encoded answer.

#include "shell/bridge_protocol.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "support/temp_home.h"

namespace tarvox::shell {
namespace {

using app::AppState;
using app::Reply;

struct Answered {
  std::string text;
  std::thread::id thread;
};

class BridgeProtocolTest : public ::testing::Test {
 protected:
  // The one answer to `request`, waiting for it when a worker gives it.
  Answered handle(const std::string& request) {
    auto promise = std::make_shared<std::promise<Answered>>();
    auto answer = promise->get_future();
    handle_request(state, table, workers, request, [promise](std::string text) {
      promise->set_value({std::move(text), std::this_thread::get_id()});
    });
    return answer.get();
  }

  testing::TempHome home;
  platform::SystemPlatform os;
  AppState state{home.locations(), os};
  app::CommandTable table;
  WorkerPool workers{2};
};

TEST_F(BridgeProtocolTest, StatusRunsOnAWorkerAndRestoreHereAsTheTableSays) {
  table.register_app_status([](AppState&) -> Reply { return json::Value{{"sandbox", false}}; });
  table.register_restore_points([](AppState&) -> Reply { return json::Value::array(); });

  // The window's form of a call: the page's script numbers its calls.
  const auto status = handle(R"({"id":1,"cmd":"app_status","args":{}})");
  EXPECT_EQ(status.text, R"({"id":1,"ok":true,"result":{"sandbox":false}})");
  EXPECT_NE(status.thread, std::this_thread::get_id());

  const auto points = handle(R"({"id":"2","cmd":"restore_points","args":{}})");
  EXPECT_EQ(points.text, R"({"id":"2","ok":true,"result":[]})");
  EXPECT_EQ(points.thread, std::this_thread::get_id());
}

TEST_F(BridgeProtocolTest, RefusalsAnswerAtOnceWithoutRunningAHandler) {
  bool ran = false;
  table.register_app_status([&](AppState&) -> Reply {
    ran = true;
    return json::Value();
  });
  const char* malformed =
      R"({"id":null,"ok":false,"error":"请求格式无效：每行应为含 id、cmd 和 args 的 JSON 对象。"})";
  // "" is what the window hands over when the page posts something else than text.
  for (const char* request :
       {"", "[]", R"({"id":1,"cmd":"app_status"})", R"({"id":1,"cmd":"app_status","args":null})"}) {
    const auto answer = handle(request);
    EXPECT_EQ(answer.text, malformed) << request;
    EXPECT_EQ(answer.thread, std::this_thread::get_id()) << request;
  }
  const auto refused = json::parse(handle(R"({"id":3,"cmd":"app_status","args":{"x":1}})").text);
  ASSERT_TRUE(refused);
  EXPECT_EQ((*refused)["id"], 3);
  EXPECT_EQ((*refused)["ok"], false);
  EXPECT_TRUE((*refused)["error"].get<std::string>().starts_with("参数无效"));
  EXPECT_FALSE(ran);
}

TEST_F(BridgeProtocolTest, AResultThatCannotBeWrittenStillGetsAnAnswer) {
  table.register_restore_points([](AppState&) -> Reply { return json::Value("\xff"); });
  EXPECT_EQ(handle(R"({"id":4,"cmd":"restore_points","args":{}})").text,
            R"({"id":4,"ok":false,"error":"结果无法编码为 JSON。"})");
}

}  // namespace
}  // namespace tarvox::shell
