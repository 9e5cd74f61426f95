#include "app/discover_models.h"

#include <gtest/gtest.h>

#include <charconv>
#include <thread>

#include "support/fake_station.h"
#include "support/raw_station.h"
#include "support/fault_platform.h"
#include "support/temp_home.h"

namespace tarvox::app {
namespace {

using testing::FakeStation;
using testing::RawStation;

constexpr const char* kKey = "sk-test-9d3e7b";
constexpr const char* kCatalog =
    R"({"object":"list","data":[{"id":"m1","display_name":"M One"},{"id":"m2"}]})";
constexpr const char* kBadKey = "请粘贴完整的 API 密钥，密钥中不能包含空格或换行。";
constexpr const char* kBusy = "正在处理另一个操作，请稍候。";

std::uint64_t sequence_of(const std::string& id) {
  std::uint64_t sequence = 0;
  const auto dash = id.find('-');
  EXPECT_NE(dash, std::string::npos) << id;
  std::from_chars(id.data() + dash + 1, id.data() + id.size(), sequence, 16);
  return sequence;
}

class DiscoverModelsTest : public ::testing::Test {
 protected:
  DiscoverModelsTest() { testing::serve_catalog(station.routes(), "/v1/models", kCatalog); }

  Reply discover(std::string base_url, std::string key = kKey, Client client = Client::Claude) {
    return discover_models(state, DiscoveryInput{client, std::move(key), std::move(base_url)});
  }

  void fill_slot_with_an_older_discovery() {
    ASSERT_TRUE(state.with_slot([](DiscoverySlot& slot) { slot.emplace().id = "older"; }));
  }

  bool slot_is_empty() {
    return state.with_slot([](DiscoverySlot& slot) { return !slot.has_value(); }).value();
  }

  testing::TempHome home;
  testing::FaultPlatform os;
  AppState state{home.locations(), os};
  FakeStation station;
};

TEST_F(DiscoverModelsTest, StoresTheDiscoveryAndAnswersWithoutTheKey) {
  fill_slot_with_an_older_discovery();
  os.set_wall_clock_ns(0x1234abcd);
  const Reply reply = discover(" " + station.base_url() + "/v1/ ", "\t" + std::string(kKey) + "\n",
                               Client::CodexDesktop);
  ASSERT_TRUE(reply) << reply.error();

  const std::string id = (*reply)["discoveryId"].get<std::string>();
  EXPECT_TRUE(id.starts_with("1234abcd-")) << id;
  json::Value expected = json::Value::object();
  expected["discoveryId"] = id;
  expected["client"] = "codex-desktop";
  expected["baseUrl"] = station.base_url();
  expected["models"] =
      json::parse(R"([{"id":"m1","name":"M One"},{"id":"m2","name":"m2"}])").value();
  EXPECT_EQ(json::write_compact(*reply).value(), json::write_compact(expected).value());

  ASSERT_TRUE(state.with_slot([&](DiscoverySlot& slot) {
    ASSERT_TRUE(slot.has_value());
    EXPECT_EQ(slot->id, id);
    EXPECT_TRUE(slot->api_key == kKey);  // trimmed; not printed
    EXPECT_EQ(slot->base_url, station.base_url());
    EXPECT_EQ(slot->models, (std::vector<ModelEntry>{{"m1", "M One"}, {"m2", "m2"}}));
    EXPECT_EQ(slot->catalog, json::parse(kCatalog).value());
    EXPECT_EQ(slot->client, Client::CodexDesktop);
    EXPECT_EQ(slot->created, os.monotonic_now());
  }));
}

TEST_F(DiscoverModelsTest, OnlySuccessfulDiscoveriesTakeASequenceNumber) {
  const Reply first = discover(station.base_url());
  ASSERT_TRUE(first) << first.error();
  ASSERT_FALSE(discover(station.base_url() + "/missing"));
  const Reply second = discover(station.base_url());
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(sequence_of((*second)["discoveryId"]), sequence_of((*first)["discoveryId"]) + 1);
}

TEST_F(DiscoverModelsTest, AFailedDiscoveryLeavesTheSlotEmpty) {
  struct Case {
    const char* what;
    std::string base_url;
    std::string key;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"bad key and bad address: the key is reported", "not a url", "sk-test a", kBadKey},
      {"bad address", "http://api.example.com", kKey,
       "API 地址需要使用 HTTPS；本机调试地址可以使用 HTTP。"},
      {"station refuses", station.base_url() + "/missing", kKey,
       "此地址没有提供模型目录，请检查 API 基础地址。首版需要 /v1/models 接口。"},
  };
  for (const Case& c : cases) {
    fill_slot_with_an_older_discovery();
    const Reply reply = discover(c.base_url, c.key);
    ASSERT_FALSE(reply) << c.what;
    EXPECT_EQ(reply.error(), c.message) << c.what;
    EXPECT_TRUE(slot_is_empty()) << c.what;
  }
}

TEST_F(DiscoverModelsTest, RefusedAtOnceWhileAnotherOperationHoldsTheGate) {
  fill_slot_with_an_older_discovery();
  {
    auto held = state.acquire_busy();
    ASSERT_TRUE(held);
    const Reply refused = discover(station.base_url());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), kBusy);
    EXPECT_FALSE(slot_is_empty());  // the refused call never reached the slot
  }
  EXPECT_TRUE(discover(station.base_url()));
}

TEST_F(DiscoverModelsTest, HoldsTheGateForTheWholeFetch) {
  fill_slot_with_an_older_discovery();
  RawStation slow([](RawStation::Connection& connection) {
    connection.wait_for_release();
    connection.send(testing::json_head(std::string_view(kCatalog).size()) + kCatalog);
  });
  Reply reply;
  std::thread discovery([&] { reply = discover(slow.base_url()); });
  slow.wait_for_heads(1);

  EXPECT_TRUE(slot_is_empty());
  auto second = state.acquire_busy();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), kBusy);

  slow.release();
  discovery.join();
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_FALSE(slot_is_empty());
  EXPECT_TRUE(state.acquire_busy());
}

TEST_F(DiscoverModelsTest, TheKeyIsInNoAnswer) {
  const std::vector<std::string> base_urls = {station.base_url(), station.base_url() + "/missing",
                                              "https://user@api.example.com", "nonsense"};
  for (const std::string& base_url : base_urls) {
    const Reply reply = discover(base_url);
    const std::string text = reply ? json::write_compact(*reply).value() : reply.error();
    EXPECT_EQ(text.find(kKey), std::string::npos) << base_url;
  }
}

}  // namespace
}  // namespace tarvox::app
