// The connection test over each build's own transport (libcurl here, WinHTTP
// in the Windows build under Wine) against a raw station on 127.0.0.1: the
// POST as it leaves, a stream read to its first text, and the answers that
// only the bytes on the wire can show.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/json/json.h"
#include "station/connection_probe.h"
#include "support/fault_platform.h"
#include "support/raw_station.h"

namespace tarvox::station {
namespace {

using testing::RawStation;
using namespace std::chrono_literals;

constexpr const char* kKey = "sk-test-raw-probe-5a9e";
constexpr const char* kCutOff = "中转站的回答中途中断，请稍后重试。";
constexpr const char* kTimedOut = "连接超时，请检查网络和 API 地址。";

constexpr const char* kTextEvent =
    "event: content_block_delta\n"
    R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Hi"}})"
    "\n\n";

std::string masked(std::string text) {
  for (auto at = text.find(kKey); at != std::string::npos; at = text.find(kKey)) {
    text.replace(at, std::string_view(kKey).size(), "{KEY}");
  }
  return text;
}

std::string stream_head(std::size_t length) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nContent-Length: " +
         std::to_string(length) + "\r\n\r\n";
}

ProbeTarget target_at(const std::string& base, Protocol protocol = Protocol::AnthropicMessages) {
  return {protocol, base, kKey, KeyHeader::Bearer, "relay-main"};
}

class ConnectionProbeRawTest : public ::testing::Test {
 protected:
  std::string error_of(const ProbeTarget& target, std::chrono::milliseconds limit = kProbeTimeLimit) {
    auto result = probe_connection(target, os, limit);
    return result ? "(success)" : masked(result.error());
  }

  testing::FaultPlatform os;
};

// The lines a head holds besides its request line, lower-cased names.
std::vector<std::string> header_lines(const std::string& head) {
  std::vector<std::string> lines = testing::header_lines(head);
  for (std::string& line : lines) {
    for (char& c : line) {
      if (c == ':') break;
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    line = masked(line);
  }
  return lines;
}

TEST_F(ConnectionProbeRawTest, PostsTheClientsRequestAndStopsAtTheFirstText) {
  struct Case {
    Protocol protocol;
    std::string request_line;
    std::vector<std::string> headers;
    std::string body;
  };
  const std::vector<Case> cases = {
      {Protocol::AnthropicMessages,
       "POST /relay/v1/messages?beta=true HTTP/1.1",
       {"accept: application/json", "authorization: Bearer {KEY}", "content-type: application/json",
        "user-agent: claude-cli/2.1.328 (external, cli)", "anthropic-version: 2023-06-01",
        "x-app: cli"},
       R"({"model":"relay-main","messages":[{"role":"user","content":[{"type":"text","text":"Hello"}]}],"max_tokens":16,"stream":true})"},
      {Protocol::OpenAiResponses,
       "POST /relay/responses HTTP/1.1",
       {"accept: text/event-stream", "content-type: application/json",
        "authorization: Bearer {KEY}", "originator: codex_cli_rs",
        "user-agent: codex_cli_rs/0.169.0"},
       R"({"model":"relay-main","stream":true,"input":[{"type":"message","role":"user","content":[{"type":"input_text","text":"Hello"}]}],"store":false,"max_output_tokens":256})"},
  };
  for (const Case& c : cases) {
    const std::string text = c.protocol == Protocol::AnthropicMessages
                                 ? std::string(kTextEvent)
                                 : "data: {\"type\":\"response.output_text.delta\",\"delta\":\"Hi\"}\n\n";
    // The stream stays open after its first text: the test does not wait for its end.
    RawStation station([&](RawStation::Connection& connection) {
      connection.send(stream_head(text.size() + 100) + text);
      connection.wait_for_release();
    });
    auto result = probe_connection(target_at(station.base_url() + "/relay", c.protocol), os);
    ASSERT_TRUE(result) << masked(result.error());
    ASSERT_EQ(station.heads().size(), 1u);
    const std::string head = station.heads()[0];
    EXPECT_EQ(head.substr(0, head.find("\r\n")), c.request_line);
    const std::vector<std::string> sent = header_lines(head);
    for (const std::string& expected : c.headers) {
      EXPECT_NE(std::find(sent.begin(), sent.end(), expected), sent.end()) << expected;
    }
    EXPECT_EQ(station.bodies()[0], c.body);
  }
}

TEST_F(ConnectionProbeRawTest, WireAnswers) {
  const std::string text = kTextEvent;
  struct Case {
    const char* what;
    RawStation::Answer answer;
    std::string outcome;
    bool stalls = false;
  };
  const std::vector<Case> cases = {
      {"the stream ends in the middle",
       [&](RawStation::Connection& c) { c.send(stream_head(text.size() + 100) + ": ping\n\n"); },
       kCutOff},
      {"the stream stops coming",
       [&](RawStation::Connection& c) {
         c.send(stream_head(text.size() + 100) + ": ping\n\n");
         c.wait_for_release();
       },
       kCutOff, true},
      {"no first byte within the limit", [](RawStation::Connection& c) { c.wait_for_release(); },
       kTimedOut, true},
      {"a redirect",
       [](RawStation::Connection& c) {
         c.send("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/v1/messages\r\nContent-Length: 0\r\n\r\n");
       },
       "中转站要求转到其他地址（HTTP 302），测试不会跟随跳转，请检查 API 地址。"},
      {"the station's error quotes the key",
       [](RawStation::Connection& c) {
         const std::string body = std::string(R"({"error":{"message":"bad token )") + kKey + "\"}}";
         c.send("HTTP/1.1 500 Internal Server Error\r\nContent-Type: application/json\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body);
       },
       "中转站出错（HTTP 500）：bad token sk-…5a9e"},
  };
  for (const Case& c : cases) {
    RawStation station(c.answer);
    // A shortened limit for the answers that stall: the program's own is 30 seconds.
    const std::string error = error_of(target_at(station.base_url()), c.stalls ? 500ms : kProbeTimeLimit);
    EXPECT_EQ(error, c.outcome) << c.what;
    EXPECT_EQ(error.find(kKey), std::string::npos);
  }
}

}  // namespace
}  // namespace tarvox::station
