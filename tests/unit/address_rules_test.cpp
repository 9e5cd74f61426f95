#include "station/address_rules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/idna_available.h"

namespace tarvox::station {
namespace {

constexpr const char* kBadKey = "请粘贴完整的 API 密钥，密钥中不能包含空格或换行。";
constexpr const char* kNotAUrl = "API 地址格式不正确，请填写完整的 https:// 地址。";
constexpr const char* kNotHttps = "API 地址需要使用 HTTPS；本机调试地址可以使用 HTTP。";
constexpr const char* kExtraParts = "API 地址不能包含账号、密码、查询参数或锚点。";
constexpr const char* kEndpoint =
    "请填写 API 基础地址，不要包含 /responses 或 /messages 等接口路径。";

// The result, or the message when the check fails.
std::string outcome(const Result<std::string>& result) {
  return result ? *result : "error: " + result.error();
}

std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

struct Case {
  std::string input;
  std::string expected;  // the result, or "error: " + message
};

std::string refused(const char* message) { return std::string("error: ") + message; }

// Keys here are fake; even so the table shows only its row number on failure.
TEST(CheckApiKey, TrimsAndRefusesAsTheKeyRulesSay) {
  const std::vector<Case> cases = {
      {"sk-test-abc", "sk-test-abc"},
      {" \t sk-test-abc\r\n", "sk-test-abc"},
      {"\u3000\u00a0sk-test-abc\u2029\u0085", "sk-test-abc"},
      {"sk-test-ключ-密钥-€", "sk-test-ключ-密钥-€"},
      {"sk-test-\u200b-zero-width-is-no-space", "sk-test-\u200b-zero-width-is-no-space"},
      {"", refused(kBadKey)},
      {" \n\t\u3000", refused(kBadKey)},
      {"sk-test abc", refused(kBadKey)},
      {"sk-test\nabc", refused(kBadKey)},
      {"sk-test\u00a0abc", refused(kBadKey)},
      {"sk-test\u3000abc", refused(kBadKey)},
      {"sk-test\u2003abc", refused(kBadKey)},
      {"sk-test\u0085abc", refused(kBadKey)},
      {std::string("sk-test\0abc", 11), refused(kBadKey)},
      {"sk-test\x1b"
       "abc",
       refused(kBadKey)},
      {"sk-test\x7f", refused(kBadKey)},
      {"sk-test\u009f", refused(kBadKey)},
      {std::string(4096, 'k'), std::string(4096, 'k')},
      {" " + std::string(4096, 'k') + " ", std::string(4096, 'k')},
      {std::string(4097, 'k'), refused(kBadKey)},
      {repeated("密", 1365) + "k", repeated("密", 1365) + "k"},  // 4,096 bytes
      {repeated("密", 2000), refused(kBadKey)},                  // 6,000 bytes
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_TRUE(outcome(check_api_key(cases[i].input)) == cases[i].expected) << "row " << i;
  }
}

TEST(NormalizeBaseUrl, GivesTheCanonicalBaseAddress) {
  const std::vector<Case> cases = {
      {"https://api.example.com/v1/", "https://api.example.com"},
      {"https://api.example.com", "https://api.example.com"},
      {"  HTTPS://API.Example.COM:443/v1  ", "https://api.example.com"},
      {"\u3000https://api.example.com/\n", "https://api.example.com"},
      {"https://api.example.com:8443/", "https://api.example.com:8443"},
      {"https://h.example/proxy/v1", "https://h.example/proxy"},
      {"https://h.example/proxy/v1///", "https://h.example/proxy"},
      {"https://h.example/v1/v1", "https://h.example/v1"},
      {"https://h.example/responses/v2/v1", "https://h.example/responses/v2"},
      {"https://h.example/V1", "https://h.example/V1"},
      {"https://h.example/Responses", "https://h.example/Responses"},
      {"https://h.example/api/v10", "https://h.example/api/v10"},
      {"https://h.example///", "https://h.example"},
      {"https://h.example/a b/%7e", "https://h.example/a%20b/%7e"},
      {"https://h.example/x/../v1", "https://h.example"},
      {"https://münchen.example/", "https://xn--mnchen-3ya.example"},
      {"http://localhost:3000/v1", "http://localhost:3000"},
      {"HTTP://LOCALHOST:80/v1/", "http://localhost"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://0x7f.1/relay", "http://127.0.0.1/relay"},
      {"http://[::1]/", "http://[::1]"},
      {"http://[0:0:0:0:0:0:0:1]:9/v1", "http://[::1]:9"},
  };
  for (const Case& c : cases) {
    if (!testing::idna_available() && testing::host_needs_idna(c.input)) {
      std::printf("skipped %s: %s\n", c.input.c_str(), testing::kNoIdnaReason);
      continue;
    }
    EXPECT_EQ(outcome(normalize_base_url(c.input)), c.expected) << c.input;
  }
}

TEST(NormalizeBaseUrl, RefusesInTheOrderOfTheChecks) {
  const std::vector<Case> cases = {
      {"", refused(kNotAUrl)},
      {"api.example.com", refused(kNotAUrl)},
      {"api.example.com/v1", refused(kNotAUrl)},
      {"https://", refused(kNotAUrl)},
      {"https://exa mple.com", refused(kNotAUrl)},
      {"https://[::1", refused(kNotAUrl)},
      {"http://api.example.com", refused(kNotHttps)},
      {"http://127.0.0.2", refused(kNotHttps)},
      {"http://localhost.example", refused(kNotHttps)},
      {"http://[::2]", refused(kNotHttps)},
      {"ftp://api.example.com", refused(kNotHttps)},
      {"file:///etc/passwd", refused(kNotHttps)},
      {"mailto:someone@example.com", refused(kNotHttps)},
      {"http://user@api.example.com/?q", refused(kNotHttps)},
      {"https://user@api.example.com", refused(kExtraParts)},
      {"https://user:pw@api.example.com", refused(kExtraParts)},
      {"https://:pw@api.example.com", refused(kExtraParts)},
      {"https://api.example.com/?", refused(kExtraParts)},
      {"https://api.example.com/#", refused(kExtraParts)},
      {"https://api.example.com/v1?key=1", refused(kExtraParts)},
      {"http://localhost/#top", refused(kExtraParts)},
      {"https://user@api.example.com/responses", refused(kExtraParts)},
      {"https://api.example.com/v1/responses/", refused(kEndpoint)},
      {"https://api.example.com/messages", refused(kEndpoint)},
      {"https://api.example.com/v1/chat/completions//", refused(kEndpoint)},
      // Behind the trailing "/v1"s that normalising would peel off one by one.
      {"https://api.example.com/responses/v1", refused(kEndpoint)},
      {"https://api.example.com/messages//v1/", refused(kEndpoint)},
      {"https://api.example.com/chat/completions/v1/v1", refused(kEndpoint)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(outcome(normalize_base_url(c.input)), c.expected) << c.input;
}

}  // namespace
}  // namespace tarvox::station
