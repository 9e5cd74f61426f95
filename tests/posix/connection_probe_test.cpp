#include "station/connection_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/json/json.h"
#include "support/fake_station.h"
#include "support/fault_platform.h"
#include "support/raw_station.h"

namespace tarvox::station {
namespace {

using testing::FakeStation;
using testing::RawStation;
using namespace std::chrono_literals;

constexpr const char* kKey = "sk-test-probe-8d21c7";
constexpr const char* kModel = "relay-main";

constexpr const char* kKeyRejected = "密钥未通过验证，请检查是否复制完整。";
constexpr const char* kForbidden = "此密钥没有访问权限，请检查分组、有效期或账户状态。";
constexpr const char* kRateLimited = "请求过于频繁或额度受限，请稍后重试。";
constexpr const char* kTimedOut = "连接超时，请检查网络和 API 地址。";
constexpr const char* kUnreachable = "无法连接 API，请检查网络、证书和 API 地址。";
constexpr const char* kModelRefused = "此密钥不能使用模型 relay-main，请在中转站确认分组中有此模型。";
constexpr const char* kCutOff = "中转站的回答中途中断，请稍后重试。";
constexpr const char* kNoTextMessage = "中转站的回答中没有文字，请确认所选模型可以使用后重试。";
constexpr const char* kNoMessages =
    "此地址没有提供 Anthropic Messages 接口（/v1/messages），Claude 客户端无法通过它工作。"
    "请检查 API 基础地址，并确认中转站支持 Claude 客户端。";
constexpr const char* kNoResponses =
    "此地址没有提供 OpenAI Responses 接口（/responses），Codex 无法通过它工作。"
    "请检查 API 基础地址，并确认中转站支持 Responses 接口。";

// Any text shown in an assertion goes through here first.
std::string masked(std::string text) {
  for (auto at = text.find(kKey); at != std::string::npos; at = text.find(kKey)) {
    text.replace(at, std::string_view(kKey).size(), "{KEY}");
  }
  return text;
}

std::string event(const json::Value& data) {
  return "event: " + data["type"].get<std::string>() + "\ndata: " + json::write_compact(data).value() +
         "\n\n";
}

// The events of each protocol, as the station answers them.
struct Speech {
  Protocol protocol;
  std::string path;  // the route below the station
  std::string start;
  std::string text;
  std::string end;
};

Speech messages_speech() {
  const json::Value message = {{"id", "msg_1"}, {"type", "message"}, {"role", "assistant"},
                               {"model", "relay-main-2025"}, {"content", json::Value::array()}};
  return {Protocol::AnthropicMessages, "/v1/messages",
          event({{"type", "message_start"}, {"message", message}}) +
              event({{"type", "content_block_start"},
                     {"index", 0},
                     {"content_block", {{"type", "text"}, {"text", ""}}}}) +
              event({{"type", "ping"}}),
          event({{"type", "content_block_delta"},
                 {"index", 0},
                 {"delta", {{"type", "text_delta"}, {"text", "Hi"}}}}),
          event({{"type", "content_block_stop"}, {"index", 0}}) + event({{"type", "message_stop"}})};
}

Speech responses_speech() {
  const json::Value response = {{"id", "resp_1"}, {"object", "response"},
                                {"model", "relay-main-2025"}, {"status", "in_progress"}};
  return {Protocol::OpenAiResponses, "/v1/responses",
          event({{"type", "response.created"}, {"response", response}}),
          event({{"type", "response.output_text.delta"},
                 {"item_id", "msg_1"},
                 {"output_index", 0},
                 {"content_index", 0},
                 {"delta", "Hi"}}),
          event({{"type", "response.completed"}, {"response", response}})};
}

std::vector<Speech> both() { return {messages_speech(), responses_speech()}; }

// The base as the client has it: Codex's config.toml names the station's /v1.
std::string base_for(const Speech& speech, const std::string& station) {
  return speech.protocol == Protocol::OpenAiResponses ? station + "/v1" : station;
}

ProbeTarget target_for(const Speech& speech, const std::string& station) {
  return {speech.protocol, base_for(speech, station), kKey, KeyHeader::Bearer, kModel};
}

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

struct Fault {
  const char* what;
  std::function<Handler(const Speech&)> answer;
  std::function<std::string(const Speech&)> message;
};

std::string same(const char* text, const Speech&) { return text; }

Handler status_with(int status, std::string body, std::string type = "application/json") {
  return [=](const httplib::Request&, httplib::Response& response) {
    response.status = status;
    response.set_content(body, type);
  };
}

Handler stream_of(std::string body) { return status_with(200, std::move(body), "text/event-stream"); }

class ConnectionProbeTest : public ::testing::Test {
 protected:
  Result<ProbeRecord> probe(const ProbeTarget& target, std::chrono::milliseconds limit = kProbeTimeLimit) {
    return probe_connection(target, os, limit);
  }

  std::string error_of(const ProbeTarget& target, std::chrono::milliseconds limit = kProbeTimeLimit) {
    auto result = probe(target, limit);
    return result ? "(success)" : masked(result.error());
  }

  testing::FaultPlatform os;
};

TEST_F(ConnectionProbeTest, ReadsUntilTheFirstTextAndNamesTheModelTheStationAnsweredAs) {
  for (const Speech& speech : both()) {
    FakeStation station;
    // The end never comes: the first text is enough.
    station.routes().Post(speech.path, [&](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider(
          "text/event-stream; charset=utf-8", [&](std::size_t, httplib::DataSink& sink) {
            sink.write(speech.start.data(), speech.start.size());
            sink.write(speech.text.data(), speech.text.size());
            return false;
          });
    });
    auto result = probe(target_for(speech, station.base_url()));
    ASSERT_TRUE(result) << masked(result.error());
    EXPECT_EQ(result->protocol, speech.protocol);
    EXPECT_EQ(result->model_asked, kModel);
    EXPECT_EQ(result->model_answered, "relay-main-2025");
    EXPECT_LE(result->first_byte, result->first_text);
  }
}

TEST_F(ConnectionProbeTest, NamesEachCauseOnce) {
  const std::vector<Fault> faults = {
      {"the path is missing", [](const Speech&) { return Handler(); },
       [](const Speech& s) {
         return std::string(s.protocol == Protocol::AnthropicMessages ? kNoMessages : kNoResponses);
       }},
      {"the key is refused",
       [](const Speech&) {
         return status_with(401, R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})");
       },
       [](const Speech& s) { return same(kKeyRejected, s); }},
      {"the key may not", [](const Speech&) { return status_with(403, R"({"error":{"message":"forbidden"}})"); },
       [](const Speech& s) { return same(kForbidden, s); }},
      {"the model is refused",
       [](const Speech&) {
         return status_with(400, R"({"error":{"type":"invalid_request_error","message":"model relay-main is not available for your group"}})");
       },
       [](const Speech& s) { return same(kModelRefused, s); }},
      {"the model is unknown to the station",
       [](const Speech&) {
         return status_with(404, R"({"error":{"code":"model_not_found","message":"no channel"}})");
       },
       [](const Speech& s) { return same(kModelRefused, s); }},
      {"the quota is spent",
       [](const Speech&) { return status_with(429, R"({"error":{"message":"quota"}})"); },
       [](const Speech& s) { return same(kRateLimited, s); }},
      {"the station fails without a word", [](const Speech&) { return status_with(502, ""); },
       [](const Speech&) { return std::string("中转站出错（HTTP 502），请稍后重试。"); }},
      {"the method is not allowed", [](const Speech&) { return status_with(405, ""); },
       [](const Speech& s) {
         return std::string(s.protocol == Protocol::AnthropicMessages ? kNoMessages : kNoResponses);
       }},
      {"an answer that is not a stream",
       [](const Speech&) { return status_with(200, R"({"id":"x","content":[]})"); },
       [](const Speech& s) {
         return std::string(s.protocol == Protocol::AnthropicMessages ? kNoMessages : kNoResponses);
       }},
      {"a stream of the other protocol",
       [](const Speech& s) {
         return stream_of(s.protocol == Protocol::AnthropicMessages ? responses_speech().start
                                                                    : messages_speech().start);
       },
       [](const Speech& s) {
         return std::string(s.protocol == Protocol::AnthropicMessages ? kNoMessages : kNoResponses);
       }},
      {"a Chat Completions stream",
       [](const Speech&) {
         return stream_of(
             "data: {\"object\":\"chat.completion.chunk\",\"choices\":[{\"delta\":{\"content\":\"Hi\"}}]}\n\n"
             "data: [DONE]\n\n");
       },
       [](const Speech& s) {
         return std::string(s.protocol == Protocol::AnthropicMessages ? kNoMessages : kNoResponses);
       }},
      {"a stream without text", [](const Speech& s) { return stream_of(s.start + s.end); },
       [](const Speech& s) { return same(kNoTextMessage, s); }},
      {"an error inside the stream",
       [](const Speech& s) {
         const json::Value error =
             s.protocol == Protocol::AnthropicMessages
                 ? json::Value{{"type", "error"},
                               {"error", {{"type", "overloaded_error"}, {"message", "Overloaded"}}}}
                 : json::Value{{"type", "response.failed"},
                               {"response",
                                {{"status", "failed"},
                                 {"error", {{"code", "server_error"}, {"message", "Overloaded"}}}}}};
         return stream_of(s.start + event(error));
       },
       [](const Speech&) { return std::string("中转站在回答中报告了错误：Overloaded"); }},
      {"a quota spent inside the stream",
       [](const Speech& s) {
         const json::Value error =
             s.protocol == Protocol::AnthropicMessages
                 ? json::Value{{"type", "error"},
                               {"error", {{"type", "rate_limit_error"}, {"message", "slow down"}}}}
                 : json::Value{{"type", "response.failed"},
                               {"response",
                                {{"error", {{"code", "insufficient_quota"}, {"message", "spent"}}}}}};
         return stream_of(s.start + event(error));
       },
       [](const Speech& s) { return same(kRateLimited, s); }},
      {"the stream is cut mid-way",
       [](const Speech& s) {
         return Handler([start = s.start](const httplib::Request&, httplib::Response& response) {
           response.set_chunked_content_provider(
               "text/event-stream", [start](std::size_t, httplib::DataSink& sink) {
                 sink.write(start.data(), start.size());
                 return false;
               });
         });
       },
       [](const Speech& s) { return same(kCutOff, s); }},
  };
  for (const Speech& speech : both()) {
    for (const Fault& fault : faults) {
      FakeStation station;
      if (Handler handler = fault.answer(speech)) station.routes().Post(speech.path, handler);
      EXPECT_EQ(error_of(target_for(speech, station.base_url())), fault.message(speech))
          << fault.what << ", " << protocol_id(speech.protocol);
    }
  }
}

TEST_F(ConnectionProbeTest, QuotesAStationErrorShortAndWithTheKeyMasked) {
  const std::string secret = kKey;
  const std::vector<std::pair<std::string, std::string>> bodies = {
      {"upstream refused token " + secret + " (channel 7)",
       "中转站出错（HTTP 500）：upstream refused token sk-…21c7 (channel 7)"},
      {R"({"error":{"message":"bad   key )" + secret + "\\n\"}}",
       "中转站出错（HTTP 500）：bad key sk-…21c7"},
      {std::string(300, 'x') + secret, "中转站出错（HTTP 500）：" + std::string(160, 'x')},
      // The read stops inside the key: no start of it shows either.
      {std::string(4096 - 7, ' ') + secret, "中转站出错（HTTP 500），请稍后重试。"},
  };
  for (const Speech& speech : both()) {
    for (const auto& [body, expected] : bodies) {
      FakeStation station;
      station.routes().Post(speech.path, status_with(500, body, "text/plain"));
      auto result = probe(target_for(speech, station.base_url()));
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().find(kKey), std::string::npos);
      EXPECT_EQ(result.error().find(secret.substr(0, 7)), std::string::npos);
      EXPECT_EQ(masked(result.error()), masked(expected));
    }
  }
}

TEST_F(ConnectionProbeTest, NeverFollowsARedirect) {
  for (const Speech& speech : both()) {
    FakeStation elsewhere;
    elsewhere.routes().Post(speech.path, stream_of(speech.start + speech.text));
    FakeStation station;
    station.routes().Post(speech.path, [&](const httplib::Request&, httplib::Response& response) {
      response.set_redirect(elsewhere.base_url() + speech.path, 307);
    });
    EXPECT_EQ(error_of(target_for(speech, station.base_url())),
              "中转站要求转到其他地址（HTTP 307），测试不会跟随跳转，请检查 API 地址。");
    EXPECT_EQ(elsewhere.requests(), 0);
  }
}

TEST_F(ConnectionProbeTest, AFirstByteLaterThanTheTimeLimitIsATimeOut) {
  for (const Speech& speech : both()) {
    RawStation station([](RawStation::Connection& c) { c.wait_for_release(); });
    // A shortened limit: the program's own is 30 seconds.
    EXPECT_EQ(error_of(target_for(speech, station.base_url()), 300ms), kTimedOut);
  }
}

TEST_F(ConnectionProbeTest, RefusesACertificateOutsideTheBuiltInRoots) {
  for (const Speech& speech : both()) {
    FakeStation station(FakeStation::Transport::SelfSignedHttps);
    station.routes().Post(speech.path, stream_of(speech.start + speech.text));
    EXPECT_EQ(error_of(target_for(speech, station.base_url())), kUnreachable);
    EXPECT_EQ(station.requests(), 0);
  }
}

struct Sent {
  std::string target;
  httplib::Headers headers;
  json::Value body;
};

TEST_F(ConnectionProbeTest, SendsTheClientsOwnRequest) {
  for (const Speech& speech : both()) {
    for (const KeyHeader key_header : {KeyHeader::Bearer, KeyHeader::XApiKey}) {
      if (speech.protocol == Protocol::OpenAiResponses && key_header == KeyHeader::XApiKey) continue;
      FakeStation station;
      Sent sent;
      ProbeTarget target = target_for(speech, station.base_url() + "/relay");
      station.routes().Post("/relay" + speech.path, [&](const httplib::Request& request, httplib::Response& response) {
        sent = {request.target, request.headers, json::parse(request.body).value_or(json::Value())};
        response.set_content(speech.start + speech.text, "text/event-stream");
      });
      target.key_header = key_header;
      auto result = probe(target);
      ASSERT_TRUE(result) << masked(result.error());
      const auto header = [&](const char* name) {
        const auto found = sent.headers.find(name);
        return found == sent.headers.end() ? std::string("(none)") : masked(found->second);
      };
      if (speech.protocol == Protocol::AnthropicMessages) {
        EXPECT_EQ(sent.target, "/relay/v1/messages?beta=true");
        EXPECT_EQ(header("authorization"), key_header == KeyHeader::Bearer ? "Bearer {KEY}" : "(none)");
        EXPECT_EQ(header("x-api-key"), key_header == KeyHeader::XApiKey ? "{KEY}" : "(none)");
        EXPECT_EQ(header("anthropic-version"), "2023-06-01");
        EXPECT_EQ(header("user-agent"), "claude-cli/2.1.328 (external, cli)");
        EXPECT_EQ(header("x-app"), "cli");
        EXPECT_EQ(header("content-type"), "application/json");
        EXPECT_EQ(json::write_compact(sent.body).value(),
                  R"({"model":"relay-main","messages":[{"role":"user","content":[{"type":"text","text":"Hello"}]}],"max_tokens":16,"stream":true})");
      } else {
        EXPECT_EQ(sent.target, "/relay/v1/responses");
        EXPECT_EQ(header("authorization"), "Bearer {KEY}");
        EXPECT_EQ(header("accept"), "text/event-stream");
        EXPECT_EQ(header("originator"), "codex_cli_rs");
        EXPECT_EQ(header("user-agent"), "codex_cli_rs/0.169.0");
        EXPECT_EQ(json::write_compact(sent.body).value(),
                  R"({"model":"relay-main","stream":true,"input":[{"type":"message","role":"user","content":[{"type":"input_text","text":"Hello"}]}],"store":false,"max_output_tokens":256})");
      }
    }
  }
}

}  // namespace
}  // namespace tarvox::station
