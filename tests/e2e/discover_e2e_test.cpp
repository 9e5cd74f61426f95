// discover_models through the real executable's --stdio bridge, against fake
// stations on 127.0.0.1, with a private home.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>
#include <thread>

#include "app/arguments.h"
#include "formats/json/json.h"
#include "support/fake_station.h"
#include "support/raw_station.h"
#include "support/process.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

using namespace std::chrono_literals;
using testing::FakeStation;
using testing::RawStation;

constexpr const char* kKey = "sk-test-e2e-51c0";
constexpr const char* kCatalog = R"({"data":[{"id":"m1","display_name":"M One"}]})";

std::string discover_line(int id, const std::string& key, const std::string& base_url,
                          Client client = Client::Claude) {
  json::Value line = json::Value::object();
  line["id"] = id;
  line["cmd"] = "discover_models";
  line["args"] = app::encode_discovery_arguments({client, key, base_url});
  return json::write_compact(line).value() + "\n";
}

class DiscoverE2eTest : public ::testing::Test {
 protected:
  // Replies by request id; the bridge may answer out of order.
  std::map<int, json::Value> run(const std::string& input) {
    const auto result = testing::run_process({TARVOX_BINARY, "--stdio"},
                                             {"HOME=" + home.path(), "PATH=/usr/bin:/bin"}, input);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.find(kKey), std::string::npos);
    std::map<int, json::Value> replies;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
      json::Value reply = json::parse(line).value();
      replies[reply["id"].is_number() ? reply["id"].get<int>() : -1] = reply;
    }
    // Discovering writes nothing anywhere.
    EXPECT_TRUE(testing::list_dir(home.path()).empty());
    return replies;
  }

  testing::TempHome home;
};

TEST_F(DiscoverE2eTest, TheFirstDiscoveryOfARunIsNumberOne) {
  FakeStation station;
  testing::serve_catalog(station.routes(), "/v1/models", kCatalog);
  auto replies = run(discover_line(1, kKey, station.base_url() + "/v1", Client::Codex));
  ASSERT_EQ(replies.size(), 1u);
  const json::Value& result = replies[1]["result"];
  ASSERT_TRUE(result.is_object()) << json::write_compact(replies[1]).value();
  EXPECT_TRUE(result["discoveryId"].get<std::string>().ends_with("-1"));
  json::Value expected = json::parse(R"({"discoveryId":"","client":"codex","baseUrl":"",)"
                                     R"("models":[{"id":"m1","name":"M One"}]})")
                             .value();
  expected["discoveryId"] = result["discoveryId"];
  expected["baseUrl"] = station.base_url();
  EXPECT_EQ(json::write_compact(result).value(), json::write_compact(expected).value());
}

TEST_F(DiscoverE2eTest, ASecondDiscoveryIsRefusedWhileTheFirstWaitsForTheStation) {
  RawStation slow([](RawStation::Connection& connection) {
    connection.wait_for_release();
    connection.send(testing::json_head(std::string_view(kCatalog).size()) + kCatalog);
  });
  // The refusal needs no station, so it comes long before this.
  std::thread answer_later([&] {
    slow.wait_for_heads(1);
    std::this_thread::sleep_for(2s);
    slow.release();
  });
  auto replies =
      run(discover_line(1, kKey, slow.base_url()) + discover_line(2, kKey, slow.base_url()));
  slow.release();  // in case no request ever came
  answer_later.join();

  ASSERT_EQ(replies.size(), 2u);
  const bool first_won = replies[1]["ok"] == true;
  const json::Value& winner = replies[first_won ? 1 : 2];
  const json::Value& loser = replies[first_won ? 2 : 1];
  EXPECT_EQ(winner["ok"], true);
  EXPECT_EQ(loser["error"], "正在处理另一个操作，请稍候。");
  EXPECT_EQ(slow.heads().size(), 1u);
}

TEST_F(DiscoverE2eTest, HostileInputIsAnsweredWithoutCrashingOrHanging) {
  FakeStation station;
  const std::size_t depth = 100'000;
  testing::serve_catalog(station.routes(), "/deep/v1/models",
                         std::string(depth, '[') + std::string(depth, ']'));
  std::string many = R"({"data":[0)";
  for (int i = 1; i < 1'000'000; ++i) many += ",0";
  many += "]}";
  ASSERT_LE(many.size(), 2'097'152u);
  testing::serve_catalog(station.routes(), "/many/v1/models", many);

  const std::string megabytes(3 << 20, 'k');
  const std::string bad_key = "请粘贴完整的 API 密钥，密钥中不能包含空格或换行。";
  struct Case {
    std::string line;
    int reply_id;  // -1: a line the bridge cannot read has a null id
    std::string error;
  };
  const std::vector<Case> cases = {
      {discover_line(1, megabytes, station.base_url()), 1, bad_key},
      {discover_line(2, kKey, "http://" + megabytes + ".example"), 2,
       "API 地址需要使用 HTTPS；本机调试地址可以使用 HTTP。"},
      // Past what the HTTP client will put in one request.
      {discover_line(3, kKey, station.base_url() + "/" + megabytes), 3,
       "无法连接 API，请检查网络、证书和 API 地址。"},
      {discover_line(4, std::string("sk-test\0x", 9), station.base_url()), 4, bad_key},
      {discover_line(5, kKey, std::string("https://exa\0mple.com", 20)), 5,
       "API 地址格式不正确，请填写完整的 https:// 地址。"},
      {R"({"id":6,"cmd":"discover_models","args":{"input":{"client":"claude","apiKey":"sk-)"
       "\xff\xfe"
       R"(","baseUrl":"https://a.example"}}})"
       "\n",
       -1, "请求格式无效：每行应为含 id、cmd 和 args 的 JSON 对象。"},
      {discover_line(7, kKey, station.base_url() + "/deep"), 7,
       "API 返回的模型目录不是有效 JSON。"},
      {discover_line(8, kKey, station.base_url() + "/many"), 8,
       "密钥返回的模型目录为空，请检查分组是否有可用模型。"},
  };
  // One run per line, so that the busy gate never turns a line's own answer
  // into a refusal.
  for (const Case& c : cases) {
    auto replies = run(c.line);
    ASSERT_EQ(replies.size(), 1u) << c.reply_id;
    EXPECT_EQ(replies[c.reply_id]["error"], c.error) << c.reply_id;
  }
}

}  // namespace
}  // namespace tarvox
