// The test_connection command: which station, key and model each client is
// configured with after an import, the form before an import, and what stops
// it before any request.

#include "app/test_connection.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "adapters/codex_catalog.h"
#include "app/discover_models.h"
#include "import/client_planners.h"
#include "support/fake_station.h"
#include "support/fault_platform.h"
#include "support/temp_home.h"

namespace tarvox::app {
namespace {

using testing::FakeStation;

constexpr const char* kKey = "sk-test-connection-3b8e";
constexpr const char* kCatalog = R"({"data":[{"id":"claude-sonnet-4-5"},{"id":"claude-opus-4-1"}]})";
constexpr const char* kBusy = "正在处理另一个操作，请稍候。";
constexpr const char* kNotHttps = "API 地址需要使用 HTTPS；本机调试地址可以使用 HTTP。";

std::string masked(std::string text) {
  for (auto at = text.find(kKey); at != std::string::npos; at = text.find(kKey)) {
    text.replace(at, std::string_view(kKey).size(), "{KEY}");
  }
  return text;
}

std::string text_event(const std::string& type, const json::Value& data) {
  json::Value event = data;
  event["type"] = type;
  return "event: " + type + "\ndata: " + json::write_compact(event).value() + "\n\n";
}

struct Seen {
  std::string path;
  std::string authorization;
  std::string api_key_header;
  std::string model;
};

// Answers both protocols with a short text, and writes down who asked.
class BothProtocols {
 public:
  BothProtocols() {
    testing::serve_catalog(station_.routes(), "/v1/models", kCatalog);
    station_.routes().Post("/v1/messages", [this](const httplib::Request& request,
                                                  httplib::Response& response) {
      record(request);
      response.set_content(
          text_event("content_block_delta", {{"delta", {{"type", "text_delta"}, {"text", "Hi"}}}}),
          "text/event-stream");
    });
    station_.routes().Post("/v1/responses", [this](const httplib::Request& request,
                                                   httplib::Response& response) {
      record(request);
      response.set_content(text_event("response.output_text.delta", {{"delta", "Hi"}}),
                           "text/event-stream");
    });
  }

  std::string base_url() const { return station_.base_url(); }
  std::vector<Seen> seen() const {
    const std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  void record(const httplib::Request& request) {
    const auto body = json::parse(request.body);
    const std::lock_guard lock(mutex_);
    seen_.push_back({request.path, request.get_header_value("authorization"),
                     request.get_header_value("x-api-key"),
                     body ? body->value("model", "") : ""});
  }

  FakeStation station_;
  mutable std::mutex mutex_;
  std::vector<Seen> seen_;
};

class TestConnectionTest : public ::testing::Test {
 protected:
  // Writes what an import of `model` for `client` would write.
  void imported(Client client, const std::string& base_url, const std::string& model) {
    ImportPlan plan;
    plan.api_key = kKey;
    plan.base_url = base_url;
    plan.default_model = model;
    plan.selected_models = {"claude-sonnet-4-5", "claude-opus-4-1"};
    plan.client = client;
    if (client == Client::Codex || client == Client::CodexDesktop) {
      plan.catalog = build_codex_catalog(plan.selected_models, json::Value::object()).value();
    }
    auto changes = plan_client_changes(os, home.locations(), plan);
    ASSERT_TRUE(changes) << changes.error();
    for (const FileChange& change : *changes) {
      testing::write_file(path_of(home.locations(), change.kind), change.after);
    }
  }

  std::string error_of(const Reply& reply) { return reply ? "(success)" : masked(reply.error()); }

  testing::TempHome home;
  testing::FaultPlatform os;
  AppState state{home.locations(), os};
  BothProtocols station;
};

TEST_F(TestConnectionTest, AfterAnImportEachClientAsksTheStationInItsOwnProtocol) {
  for (const Client client : kAllClients) {
    SCOPED_TRACE(wire_id(client));
    const bool codex = client == Client::Codex || client == Client::CodexDesktop;
    ASSERT_NO_FATAL_FAILURE(imported(client, station.base_url(), "claude-opus-4-1"));
    const std::size_t before = station.seen().size();
    const Reply reply = test_connection(state, {client, {}, {}});
    ASSERT_TRUE(reply) << masked(reply.error());
    const std::string record = json::write_compact(*reply).value();
    EXPECT_EQ(record.find(kKey), std::string::npos);
    EXPECT_EQ((*reply)["client"], wire_id(client));
    EXPECT_EQ((*reply)["baseUrl"], codex ? station.base_url() + "/v1" : station.base_url());
    EXPECT_EQ((*reply)["protocol"], codex ? "openai-responses" : "anthropic-messages");
    EXPECT_EQ((*reply)["modelAsked"], "claude-opus-4-1");
    EXPECT_TRUE((*reply)["modelAnswered"].is_null());

    const std::vector<Seen> seen = station.seen();
    ASSERT_EQ(seen.size(), before + 1);
    EXPECT_EQ(seen.back().path, codex ? "/v1/responses" : "/v1/messages");
    EXPECT_EQ(masked(seen.back().authorization), "Bearer {KEY}");
    EXPECT_EQ(seen.back().model, "claude-opus-4-1");
  }
}

TEST_F(TestConnectionTest, BeforeAnImportTheDiscoveryNamesStationKeyAndClient) {
  for (const Client client : {Client::ClaudeVscode, Client::CodexDesktop}) {
    SCOPED_TRACE(wire_id(client));
    const Reply discovered =
        discover_models(state, DiscoveryInput{client, kKey, station.base_url()});
    ASSERT_TRUE(discovered) << masked(discovered.error());
    const std::string id = (*discovered)["discoveryId"].get<std::string>();

    const Reply reply = test_connection(state, {std::nullopt, id, "claude-sonnet-4-5"});
    ASSERT_TRUE(reply) << masked(reply.error());
    EXPECT_EQ((*reply)["client"], wire_id(client));
    EXPECT_EQ(station.seen().back().path,
              client == Client::CodexDesktop ? "/v1/responses" : "/v1/messages");
    // A model the catalog did not offer is not tried; the discovery stays.
    EXPECT_EQ(error_of(test_connection(state, {std::nullopt, id, "gpt-unknown"})),
              error_of(test_connection(state, {std::nullopt, id, "gpt-unknown"})));
    EXPECT_NE(error_of(test_connection(state, {std::nullopt, id, "gpt-unknown"})), "(success)");
    EXPECT_TRUE(test_connection(state, {std::nullopt, id, "claude-opus-4-1"}));
  }
}

TEST_F(TestConnectionTest, AClientNotPointingAtAStationSendsNothing) {
  const std::vector<std::pair<Client, std::string>> cases = {
      {Client::Claude, "Claude Code 终端版 当前没有指向中转站，请先导入配置。"},
      {Client::Codex, "Codex 终端版 当前没有指向中转站，请先导入配置。"},
      {Client::ClaudeDesktop, "Claude 桌面版 当前没有指向中转站，请先导入配置。"},
      {Client::ClaudeVscode, "Claude Code \u00B7 VS Code 当前没有指向中转站，请先导入配置。"},
      {Client::CodexDesktop, "Codex 桌面版 当前没有指向中转站，请先导入配置。"},
  };
  for (const auto& [client, message] : cases) {
    EXPECT_EQ(error_of(test_connection(state, {client, {}, {}})), message);
  }
  // Codex's own provider, with a key but no address of a station.
  testing::write_file(path_of(home.locations(), FileKind::CodexConfig), "model = \"o3\"\n");
  testing::write_file(path_of(home.locations(), FileKind::CodexAuth),
                      std::string(R"({"OPENAI_API_KEY":")") + kKey + "\"}");
  EXPECT_EQ(error_of(test_connection(state, {Client::Codex, {}, {}})), cases[1].second);
  EXPECT_TRUE(station.seen().empty());
}

TEST_F(TestConnectionTest, ReadsTheClaudeCodeSettingsAsClaudeCodeDoes) {
  const std::string settings_path = path_of(home.locations(), FileKind::ClaudeSettings);
  const std::string key = kKey;
  struct Case {
    std::string settings;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      // ANTHROPIC_API_KEY goes as x-api-key; an alias means its variable's model.
      {R"({"model":"opus","env":{"ANTHROPIC_BASE_URL":")" + station.base_url() +
           R"(/","ANTHROPIC_API_KEY":")" + key +
           R"(","ANTHROPIC_DEFAULT_OPUS_MODEL":"claude-opus-4-1"}})",
       "/v1/messages x-api-key {KEY} claude-opus-4-1"},
      // The address is the client's, a doubled "/v1" included.
      {R"({"env":{"ANTHROPIC_BASE_URL":")" + station.base_url() + R"(/v1","ANTHROPIC_AUTH_TOKEN":")" +
           key + R"(","ANTHROPIC_MODEL":"claude-sonnet-4-5"}})",
       "此地址没有提供 Anthropic Messages 接口（/v1/messages）"},
      {R"({"model":"m","env":{"ANTHROPIC_BASE_URL":"http://192.0.2.1","ANTHROPIC_AUTH_TOKEN":")" +
           key + R"("}})",
       kNotHttps},
      {R"({"model":"m","env":{"ANTHROPIC_BASE_URL":")" + station.base_url() + R"("}})",
       "Claude Code 终端版 的配置中没有 API 密钥，请重新导入配置。"},
      {R"({"model":"haiku","env":{"ANTHROPIC_BASE_URL":")" + station.base_url() +
           R"(","ANTHROPIC_AUTH_TOKEN":")" + key + R"("}})",
       "Claude Code 终端版 的配置中没有默认模型，请重新导入配置。"},
  };
  for (const Case& test : cases) {
    testing::write_file(settings_path, test.settings);
    const std::size_t before = station.seen().size();
    const Reply reply = test_connection(state, {Client::Claude, {}, {}});
    std::string outcome = error_of(reply);
    if (station.seen().size() > before) {
      const Seen seen = station.seen().back();
      if (reply) {
        outcome = seen.path + " " + (seen.authorization.empty() ? "x-api-key " : "bearer ") +
                  masked(seen.api_key_header) + " " + seen.model;
      }
    }
    EXPECT_EQ(outcome.substr(0, test.outcome.size()), test.outcome) << masked(test.settings);
  }
}

TEST_F(TestConnectionTest, WaitsForNoOtherOperation) {
  ASSERT_NO_FATAL_FAILURE(imported(Client::Claude, station.base_url(), "claude-opus-4-1"));
  auto busy = state.acquire_busy();
  ASSERT_TRUE(busy);
  EXPECT_EQ(error_of(test_connection(state, {Client::Claude, {}, {}})), kBusy);
  EXPECT_TRUE(station.seen().empty());
}

}  // namespace
}  // namespace tarvox::app
