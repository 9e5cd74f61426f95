#include "station/catalog_request.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "net/ca_roots.h"
#include "support/fake_station.h"
#include "support/raw_station.h"
#include "support/fault_platform.h"

namespace tarvox::station {
namespace {

using testing::FakeStation;
using testing::RawStation;
using namespace std::chrono_literals;

constexpr const char* kKey = "sk-test-4f1c2a";
constexpr const char* kCatalog = R"({"object":"list","data":[{"id":"m1","display_name":"M One"}]})";

constexpr const char* kTimedOut = "连接超时，请检查网络和 API 地址。";
constexpr const char* kUnreachable = "无法连接 API，请检查网络、证书和 API 地址。";
constexpr const char* kReadFailed = "读取模型目录失败，请重试。";
constexpr const char* kNotJson = "API 返回的模型目录不是有效 JSON。";
constexpr const char* kNoModels = "密钥返回的模型目录为空，请检查分组是否有可用模型。";
constexpr const char* kTooLarge = "模型目录过大，配置尚未写入。";

// Request heads hold the key; assertion messages show them with it masked.
std::string masked(std::string text) {
  for (auto at = text.find(kKey); at != std::string::npos; at = text.find(kKey)) {
    text.replace(at, std::string_view(kKey).size(), "<key>");
  }
  return text;
}

void answer_catalog(RawStation::Connection& connection) {
  connection.send(testing::json_head(std::string_view(kCatalog).size()) + kCatalog);
}

class CatalogRequestTest : public ::testing::Test {
 protected:
  Result<Catalog> fetch(const std::string& base_url, Client client = Client::Claude,
                        std::chrono::milliseconds limit = kCatalogTimeLimit) {
    return fetch_catalog(base_url, kKey, client, os, limit);
  }

  std::string error_of(const std::string& base_url,
                       std::chrono::milliseconds limit = kCatalogTimeLimit) {
    auto result = fetch(base_url, Client::Claude, limit);
    return result ? "(success)" : result.error();
  }

  testing::FaultPlatform os;
};

TEST_F(CatalogRequestTest, SendsExactlyTheRequestLineAndHeadersOfTheCatalogRequest) {
  const std::vector<std::pair<Client, std::string>> targets = {
      {Client::Claude, "/v1/models"},
      {Client::ClaudeDesktop, "/v1/models"},
      {Client::ClaudeVscode, "/v1/models"},
      {Client::Codex, "/v1/models?client_version=0.130.0"},
      {Client::CodexDesktop, "/v1/models?client_version=0.130.0"},
  };
  for (const auto& [client, target] : targets) {
    RawStation station(answer_catalog);
    auto result = fetch(station.base_url() + "/relay", client);
    ASSERT_TRUE(result) << result.error();
    const std::string expected = "GET /relay" + target + " HTTP/1.1\r\n" +
                                 "Host: 127.0.0.1:" + std::to_string(station.port()) + "\r\n" +
                                 "Authorization: Bearer " + kKey + "\r\n" +
                                 "Accept: application/json\r\n\r\n";
    ASSERT_EQ(station.heads().size(), 1u);
    EXPECT_EQ(masked(station.heads()[0]), masked(expected)) << wire_id(client);
    EXPECT_TRUE(station.heads()[0] == expected) << wire_id(client);
  }
}

TEST_F(CatalogRequestTest, ReturnsTheWholeDocumentAndTheModels) {
  FakeStation station;
  testing::serve_catalog(
      station.routes(), "/v1/models",
      R"({"z":1,"data":[{"id":" m1 ","extra":[1]},{"slug":"m2","name":"Two"}],"a":2})");
  auto result = fetch(station.base_url());
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(json::write_compact(result->document).value(),
            R"({"z":1,"data":[{"id":" m1 ","extra":[1]},{"slug":"m2","name":"Two"}],"a":2})");
  EXPECT_EQ(result->models, (std::vector<ModelEntry>{{"m1", "m1"}, {"m2", "Two"}}));
}

// Every refusal carries a body above the cap: reading it would change the answer.
TEST_F(CatalogRequestTest, MapsStatusesWithoutReadingTheBodyOrFollowingRedirects) {
  FakeStation elsewhere;
  testing::serve_catalog(elsewhere.routes(), "/v1/models", kCatalog);
  const std::vector<std::pair<int, std::string>> cases = {
      {401, "密钥未通过验证，请检查是否复制完整。"},
      {403, "此密钥没有访问权限，请检查分组、有效期或账户状态。"},
      {404, "此地址没有提供模型目录，请检查 API 基础地址。首版需要 /v1/models 接口。"},
      {405, "此地址没有提供模型目录，请检查 API 基础地址。首版需要 /v1/models 接口。"},
      {429, "请求过于频繁或额度受限，请稍后重试。"},
      {500, "模型目录暂时不可用（HTTP 500），配置尚未写入。"},
      {302, "模型目录暂时不可用（HTTP 302），配置尚未写入。"},
      {301, "模型目录暂时不可用（HTTP 301），配置尚未写入。"},
  };
  for (const auto& [status, message] : cases) {
    FakeStation station;
    station.routes().Get(
        "/v1/models", [&, status = status](const httplib::Request&, httplib::Response& response) {
          response.status = status;
          response.set_header("Location", elsewhere.base_url() + "/v1/models");
          response.set_content(std::string(MAX_CATALOG_BYTES + 1, ' '), "application/json");
        });
    EXPECT_EQ(error_of(station.base_url()), message) << status;
  }
  EXPECT_EQ(elsewhere.requests(), 0);
}

TEST_F(CatalogRequestTest, AnEmptySuccessIsNotJson) {
  FakeStation station;
  station.routes().Get(
      "/no-content/v1/models",
      [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
  testing::serve_catalog(station.routes(), "/empty/v1/models", "");
  EXPECT_EQ(error_of(station.base_url() + "/no-content"), kNotJson);
  EXPECT_EQ(error_of(station.base_url() + "/empty"), kNotJson);
}

TEST_F(CatalogRequestTest, ParsesStrictJsonOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{", kNotJson},
      {R"({"data":[{"id":"m"}]} x)", kNotJson},
      {"\xEF\xBB\xBF{\"data\":[{\"id\":\"m\"}]}", kNotJson},
      {"{\"data\":[{\"id\":\"m\xff\"}]}", kNotJson},
      {std::string(200, '[') + std::string(200, ']'), kNotJson},
      {R"({"data":[]})", kNoModels},
      {R"({"data":{"id":"m"},"models":[{"id":"m"}]})", kNoModels},
      {"  \n" + std::string(kCatalog) + "\r\n ", "(success)"},
  };
  FakeStation station;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    testing::serve_catalog(station.routes(), "/" + std::to_string(i) + "/v1/models",
                           cases[i].first);
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(error_of(station.base_url() + "/" + std::to_string(i)), cases[i].second) << i;
  }
}

// A catalog of exactly `size` bytes with one model.
std::string catalog_of_size(std::size_t size) {
  const std::string start = R"({"data":[{"id":"m"}],"pad":")";
  const std::string end = R"("})";
  return start + std::string(size - start.size() - end.size(), 'x') + end;
}

TEST_F(CatalogRequestTest, AcceptsABodyOfExactlyTheCapAndRefusesOneByteMore) {
  FakeStation station;
  testing::serve_catalog(station.routes(), "/fits/v1/models", catalog_of_size(MAX_CATALOG_BYTES));
  testing::serve_catalog(station.routes(), "/over/v1/models",
                         catalog_of_size(MAX_CATALOG_BYTES + 1));
  auto fits = fetch(station.base_url() + "/fits");
  ASSERT_TRUE(fits) << fits.error();
  EXPECT_EQ(fits->models, (std::vector<ModelEntry>{{"m", "m"}}));
  EXPECT_EQ(error_of(station.base_url() + "/over"), kTooLarge);
}

TEST_F(CatalogRequestTest, RawAnswers) {
  const std::string body = kCatalog;
  struct Case {
    const char* what;
    RawStation::Answer answer;
    std::string outcome;
    bool stalls = false;
  };
  const std::vector<Case> cases = {
      {"the time limit runs out while the body is awaited",
       [&](RawStation::Connection& c) {
         c.send(testing::json_head(body.size()) + body.substr(0, 5));
         c.wait_for_release();
       },
       kReadFailed, true},
      {"the connection ends in the middle of the body",
       [&](RawStation::Connection& c) { c.send(testing::json_head(body.size()) + "{"); },
       kReadFailed},
      {"accepted, never answered", [](RawStation::Connection& c) { c.wait_for_release(); },
       kTimedOut, true},
      {"half a head, then silence",
       [](RawStation::Connection& c) {
         c.send("HTTP/1.1 200 OK\r\nContent-");
         c.wait_for_release();
       },
       kTimedOut, true},
      {"closed without a word", [](RawStation::Connection&) {}, kUnreachable},
      {"not HTTP at all",
       [](RawStation::Connection& c) { c.send("SSH-2.0-OpenSSH\r\n\r\n"); }, kUnreachable},
      {"an interim head is passed over",
       [&](RawStation::Connection& c) {
         c.send("HTTP/1.1 100 Continue\r\n\r\n" + testing::json_head(body.size()) + body);
       },
       "(success)"},
      {"a body without a length, ended by closing the connection",
       [&](RawStation::Connection& c) { c.send("HTTP/1.1 200 OK\r\n\r\n" + body); },
       "(success)"},
  };
  for (const Case& c : cases) {
    RawStation station(c.answer);
    // A shortened limit: the program's own is 15 seconds.
    EXPECT_EQ(error_of(station.base_url(), c.stalls ? 1s : kCatalogTimeLimit), c.outcome)
        << c.what;
  }
}

TEST_F(CatalogRequestTest, NothingListeningIsUnreachable) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ::close(fd);  // bound once, listening never
  EXPECT_EQ(error_of("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port))), kUnreachable);
}

TEST_F(CatalogRequestTest, RefusesACertificateOutsideTheBuiltInRoots) {
  FakeStation station(FakeStation::Transport::SelfSignedHttps);
  testing::serve_catalog(station.routes(), "/v1/models", kCatalog);
  // The station itself works for a client that does not verify.
  httplib::SSLClient unverified("127.0.0.1", station.port());
  unverified.enable_server_certificate_verification(false);
  auto answer = unverified.Get("/v1/models");
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->status, 200);

  EXPECT_EQ(error_of(station.base_url()), kUnreachable);
  EXPECT_EQ(station.requests(), 1);  // the unverified client's only
}

TEST_F(CatalogRequestTest, EmbedsEveryMozillaRoot) {
  const std::string_view roots = net::embedded_ca_roots();
  BIO* bio = BIO_new_mem_buf(roots.data(), static_cast<int>(roots.size()));
  STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr);
  ASSERT_NE(infos, nullptr);
  const int certificates = sk_X509_INFO_num(infos);
  sk_X509_INFO_pop_free(infos, X509_INFO_free);
  BIO_free(bio);

  int files = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator("/usr/share/ca-certificates/mozilla")) {
    files += entry.path().extension() == ".crt" ? 1 : 0;
  }
  EXPECT_GT(files, 100);
  EXPECT_EQ(certificates, files);
}

struct ProxyCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> env;  // "{proxy}" stands for the proxy
  bool through_proxy;
};

// Which way a plain-http catalog request goes under a given environment.
class ProxyTest : public ::testing::Test {
 protected:
  struct Route {
    bool through_proxy = false;
    std::string proxy_head;
  };

  Route route(const std::vector<std::pair<std::string, std::string>>& env) {
    RawStation proxy(answer_catalog);
    FakeStation station;
    testing::serve_catalog(station.routes(), "/v1/models", kCatalog);
    testing::FaultPlatform os;
    for (const auto& [name, value] : env) {
      os.set_env(name, value == "{proxy}" ? proxy.base_url() : value);
    }
    auto result = fetch_catalog(station.base_url(), kKey, Client::Claude, os);
    EXPECT_TRUE(result) << result.error();
    const auto heads = proxy.heads();
    EXPECT_EQ(heads.size() + static_cast<std::size_t>(station.requests()), 1u);
    return Route{!heads.empty(), heads.empty() ? "" : masked(heads[0])};
  }
};

TEST_F(ProxyTest, TakesTheProxyFromTheStandardVariablesOnly) {
  const std::vector<ProxyCase> cases = {
      {"none", {}, false},
      {"HTTP_PROXY", {{"HTTP_PROXY", "{proxy}"}}, true},
      {"http_proxy", {{"http_proxy", "{proxy}"}}, true},
      {"ALL_PROXY", {{"ALL_PROXY", "{proxy}"}}, true},
      {"all_proxy", {{"all_proxy", "{proxy}"}}, true},
      {"HTTPS_PROXY is for https", {{"HTTPS_PROXY", "{proxy}"}}, false},
      {"empty counts as unset", {{"HTTP_PROXY", ""}, {"ALL_PROXY", "{proxy}"}}, true},
      {"upper case first", {{"HTTP_PROXY", "{proxy}"}, {"http_proxy", "http://127.0.0.1:1"}}, true},
      {"NO_PROXY host", {{"HTTP_PROXY", "{proxy}"}, {"NO_PROXY", "example.com,127.0.0.1"}}, false},
      {"no_proxy star", {{"ALL_PROXY", "{proxy}"}, {"no_proxy", "*"}}, false},
      {"NO_PROXY elsewhere", {{"HTTP_PROXY", "{proxy}"}, {"NO_PROXY", "example.com"}}, true},
  };
  for (const ProxyCase& c : cases) EXPECT_EQ(route(c.env).through_proxy, c.through_proxy) << c.what;
}

TEST_F(ProxyTest, ThroughTheProxyTheRequestNamesTheWholeAddress) {
  const Route through = route({{"HTTP_PROXY", "{proxy}"}});
  ASSERT_TRUE(through.through_proxy);
  EXPECT_TRUE(through.proxy_head.starts_with("GET http://127.0.0.1:")) << through.proxy_head;
  EXPECT_NE(through.proxy_head.find("/v1/models HTTP/1.1\r\n"), std::string::npos)
      << through.proxy_head;
}

// curl's own lookup of the process environment stays off in both directions.
TEST_F(ProxyTest, IgnoresTheProcessEnvironment) {
  RawStation decoy(answer_catalog);
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
    ::setenv(name, decoy.base_url().c_str(), 1);
  }
  EXPECT_FALSE(route({}).through_proxy);
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
    ::unsetenv(name);
  }
  EXPECT_TRUE(decoy.heads().empty());

  ::setenv("no_proxy", "*", 1);
  ::setenv("NO_PROXY", "*", 1);
  EXPECT_TRUE(route({{"HTTP_PROXY", "{proxy}"}}).through_proxy);
  ::unsetenv("no_proxy");
  ::unsetenv("NO_PROXY");
}

TEST_F(ProxyTest, AnHttpsTunnelCarriesNoKeyToTheProxy) {
  RawStation proxy([](RawStation::Connection&) {});  // refuses by closing
  testing::FaultPlatform os;
  os.set_env("HTTPS_PROXY", proxy.base_url());
  auto result = fetch_catalog("https://127.0.0.1:9", kKey, Client::Claude, os);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kUnreachable);
  ASSERT_EQ(proxy.heads().size(), 1u);
  const std::string head = proxy.heads()[0];
  EXPECT_TRUE(head.starts_with("CONNECT 127.0.0.1:9 HTTP/1.1\r\n")) << masked(head);
  EXPECT_EQ(head.find(kKey), std::string::npos);
  EXPECT_EQ(head.find("Authorization"), std::string::npos);
}

}  // namespace
}  // namespace tarvox::station
