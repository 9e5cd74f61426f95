// The catalog request's transport on Windows (WinHTTP) against stations on
// 127.0.0.1: what is sent, how answers and failures are classed, the body
// cap and the time limit.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "net/http_get.h"
#include "support/raw_station.h"
#include "windows/windows_test_support.h"

namespace tarvox::net {
namespace {

using testing::json_head;
using testing::RawStation;
using namespace std::chrono_literals;

constexpr std::size_t kCap = 2'097'152;
constexpr const char* kKey = "sk-test-4f1c2a";

HttpGetRequest request_to(const std::string& url, std::chrono::milliseconds limit = 15s) {
  HttpGetRequest request;
  request.url = url;
  request.headers = {"Authorization: Bearer " + std::string(kKey), "Accept: application/json"};
  request.time_limit = limit;
  request.max_body_bytes = kCap;
  return request;
}

// "ok 200 <size>" or the failure's name (and status), for readable tables.
std::string outcome(const tl::expected<HttpGetResponse, HttpGetError>& result) {
  if (result) return "ok " + std::to_string(result->status) + " " + std::to_string(result->body.size());
  switch (result.error().failure) {
    case HttpGetFailure::Setup:
      return "setup";
    case HttpGetFailure::TimedOut:
      return "timed out";
    case HttpGetFailure::Transport:
      return "transport";
    case HttpGetFailure::Status:
      return "status " + std::to_string(result.error().status);
    case HttpGetFailure::BodyTooLarge:
      return "too large";
    case HttpGetFailure::BodyRead:
      return "body read";
  }
  return "?";
}

// The header lines of a request head, sorted.
std::vector<std::string> header_lines(const std::string& head) {
  std::vector<std::string> lines = testing::header_lines(head);
  std::sort(lines.begin(), lines.end());
  return lines;
}

void answer_json(RawStation::Connection& connection, const std::string& body) {
  connection.send(json_head(body.size()) + body);
}

TEST(HttpGetWindows, SendsTheRequestLineAndOnlyTheGivenHeaders) {
  RawStation station([](auto& c) { answer_json(c, "{}"); });
  auto result = http_get(request_to(station.base_url() + "/relay/v1/models?client_version=0.130.0"));
  ASSERT_EQ(outcome(result), "ok 200 2");
  ASSERT_EQ(station.heads().size(), 1u);
  const std::string head = station.heads()[0];
  EXPECT_TRUE(head.starts_with("GET /relay/v1/models?client_version=0.130.0 HTTP/1.1\r\n"));
  const std::vector<std::string> expected = {
      "Accept: application/json", "Authorization: Bearer " + std::string(kKey),
      "Host: 127.0.0.1:" + std::to_string(station.port())};
  // Compared without printing: the head carries the key.
  EXPECT_TRUE(header_lines(head) == expected) << header_lines(head).size() << " header lines";
}

// Every refusal carries a body above the cap: reading it would change the outcome.
TEST(HttpGetWindows, ClassesStatusesWithoutReadingTheBodyOrFollowingRedirects) {
  RawStation elsewhere([](auto& c) { answer_json(c, "{}"); });
  for (const int status : {401, 403, 404, 405, 429, 500, 301, 302, 307}) {
    RawStation station([&](RawStation::Connection& c) {
      c.send("HTTP/1.1 " + std::to_string(status) + " No\r\nLocation: " + elsewhere.base_url() +
             "/v1/models\r\nContent-Length: " + std::to_string(kCap + 1) + "\r\n\r\n" +
             std::string(kCap + 1, ' '));
    });
    EXPECT_EQ(outcome(http_get(request_to(station.base_url() + "/v1/models"))),
              "status " + std::to_string(status));
  }
  EXPECT_TRUE(elsewhere.heads().empty());
}

TEST(HttpGetWindows, AcceptsABodyOfExactlyTheCapAndRefusesOneByteMore) {
  struct Case {
    const char* what;
    std::string answer;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {"exactly the cap", json_head(kCap) + std::string(kCap, 'x'),
       "ok 200 " + std::to_string(kCap)},
      {"one byte more", json_head(kCap + 1) + std::string(kCap + 1, 'x'), "too large"},
      {"one byte more, no length given", "HTTP/1.1 200 OK\r\n\r\n" + std::string(kCap + 1, 'x'),
       "too large"},
  };
  for (const Case& c : cases) {
    RawStation station([&](auto& connection) { connection.send(c.answer); });
    EXPECT_EQ(outcome(http_get(request_to(station.base_url() + "/v1/models"))), c.outcome)
        << c.what;
  }
}

TEST(HttpGetWindows, RawAnswers) {
  const std::string body = R"({"data":[]})";
  struct Case {
    const char* what;
    RawStation::Answer answer;
    std::string outcome;
    bool stalls = false;
    const char* unlike_wine = nullptr;  // why Wine cannot pass the case
  };
  const std::vector<Case> cases = {
      {"the time limit runs out while the body is awaited",
       [&](auto& c) {
         c.send(json_head(body.size()) + body.substr(0, 5));
         c.wait_for_release();
       },
       "body read", true},
      {"the connection ends in the middle of the body",
       [&](auto& c) { c.send(json_head(body.size()) + "{"); }, "body read"},
      {"accepted, never answered", [](auto& c) { c.wait_for_release(); }, "timed out", true},
      {"half a head, then silence",
       [](auto& c) {
         c.send("HTTP/1.1 200 OK\r\nContent-");
         c.wait_for_release();
       },
       "timed out", true},
      {"closed without a word", [](auto&) {}, "transport"},
      {"not HTTP at all", [](auto& c) { c.send("SSH-2.0-OpenSSH\r\n\r\n"); }, "transport"},
      {"an interim head is passed over",
       [&](auto& c) { c.send("HTTP/1.1 100 Continue\r\n\r\n" + json_head(body.size()) + body); },
       "ok 200 11", false,
       "Wine's WinHTTP reads the blank line that ends an interim head as the next status line"},
      {"a body without a length, ended by closing the connection",
       [&](auto& c) { c.send("HTTP/1.1 200 OK\r\n\r\n" + body); }, "ok 200 11"},
      {"no content", [](auto& c) { c.send("HTTP/1.1 204 No Content\r\n\r\n"); }, "ok 204 0"},
  };
  for (const Case& c : cases) {
    if (c.unlike_wine != nullptr && testing::under_wine()) {
      std::printf("skipped under Wine (%s): %s\n", c.what, c.unlike_wine);
      continue;
    }
    RawStation station(c.answer);
    // A shortened limit: the program's own is 15 seconds.
    const auto result = http_get(request_to(station.base_url() + "/v1/models", c.stalls ? 1s : 15s));
    EXPECT_EQ(outcome(result), c.outcome) << c.what;
    station.release();
  }
}

TEST(HttpGetWindows, AddressesItCannotUseAreTransportFailures) {
  for (const char* url : {"ftp://127.0.0.1/v1/models", "not a url", "http://127.0.0.1:9/v1/models"}) {
    EXPECT_EQ(outcome(http_get(request_to(url))), "transport") << url;
  }
}

struct ProxyCase {
  const char* what;
  std::string no_proxy;
  bool through_proxy;
};

// The station is named "localhost" here: Wine sends a proxy the short form of
// the request target when the proxy and the station have the same host name.
TEST(HttpGetWindows, GoesThroughTheGivenProxyUnlessNoProxyExemptsTheHost) {
  const std::vector<ProxyCase> cases = {
      {"no exemption", "", true},
      {"the host exempt", "example.com, localhost", false},
      {"everything exempt", "*", false},
      {"another host exempt", "127.0.0.1", true},
  };
  for (const ProxyCase& c : cases) {
    RawStation proxy([](auto& connection) { answer_json(connection, "{}"); });
    RawStation station([](auto& connection) { answer_json(connection, "{}"); });
    const std::string station_url = "http://localhost:" + std::to_string(station.port());
    HttpGetRequest request = request_to(station_url + "/v1/models");
    request.proxy = {proxy.base_url(), c.no_proxy};
    EXPECT_EQ(outcome(http_get(request)), "ok 200 2") << c.what;
    EXPECT_EQ(proxy.heads().size(), c.through_proxy ? 1u : 0u) << c.what;
    EXPECT_EQ(station.heads().size(), c.through_proxy ? 0u : 1u) << c.what;
    if (c.through_proxy && !proxy.heads().empty()) {
      EXPECT_TRUE(proxy.heads()[0].starts_with("GET " + station_url + "/v1/models HTTP/1.1\r\n"))
          << c.what;
    }
  }
}

TEST(HttpGetWindows, OnlyHttpProxiesCanBeUsed) {
  RawStation station([](auto& connection) { answer_json(connection, "{}"); });
  HttpGetRequest request = request_to(station.base_url() + "/v1/models");
  request.proxy = {"socks5://127.0.0.1:1080", ""};
  EXPECT_EQ(outcome(http_get(request)), "transport");
  EXPECT_TRUE(station.heads().empty());
}

// The tunnel is asked for with nothing of the request: no key reaches the proxy.
TEST(HttpGetWindows, AnHttpsTunnelCarriesNoKeyToTheProxy) {
  RawStation proxy([](auto&) {});  // refuses by closing
  HttpGetRequest request = request_to("https://127.0.0.1:9/v1/models");
  request.proxy = {proxy.base_url(), ""};
  EXPECT_EQ(outcome(http_get(request)), "transport");
  ASSERT_EQ(proxy.heads().size(), 1u);
  const std::string head = proxy.heads()[0];
  EXPECT_TRUE(head.starts_with("CONNECT 127.0.0.1:9 HTTP/1.1\r\n"));
  EXPECT_EQ(head.find(kKey), std::string::npos);
  EXPECT_EQ(head.find("Authorization"), std::string::npos);
}

}  // namespace
}  // namespace tarvox::net
