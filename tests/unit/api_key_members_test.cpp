// Finding the keys where an import writes them, so texts can be shown without.

#include "adapters/api_key_members.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvox {
namespace {

struct KeysCase {
  FileKind kind;
  std::string text;
  std::vector<std::string> keys;
};

TEST(ApiKeyMembersTest, KeysWhereTheImportWritesThem) {
  const std::vector<KeysCase> cases = {
      {FileKind::ClaudeSettings,
       "\xEF\xBB\xBF{\"env\":{\"ANTHROPIC_AUTH_TOKEN\":\"k1\",\"OTHER\":\"x\"}}",
       {"k1"}},
      {FileKind::ClaudeSettings, R"({"ANTHROPIC_AUTH_TOKEN":"top level is not env"})", {}},
      {FileKind::ClaudeVscode,
       "// mine\n{\"claudeCode.environmentVariables\":[{\"name\":\"ANTHROPIC_AUTH_TOKEN\","
       "\"value\":\"k2\"},{\"name\":\"X\",\"value\":\"y\"},],}",
       {"k2"}},
      {FileKind::CodexAuth, R"({"OPENAI_API_KEY":"k3","tokens":{}})", {"k3"}},
      {FileKind::ClaudeDesktopProfile, R"({"inferenceGatewayApiKey":"k4"})", {"k4"}},
      {FileKind::CodexAuth, R"({"OPENAI_API_KEY":""})", {}},
      {FileKind::CodexAuth, R"({"OPENAI_API_KEY":7})", {}},
      {FileKind::CodexAuth, "not json", {}},
      {FileKind::CodexConfig, "OPENAI_API_KEY = \"not here\"\n", {}},
  };
  for (const KeysCase& test : cases) {
    SCOPED_TRACE(test.text);
    EXPECT_EQ(api_keys_in(test.kind, test.text), test.keys);
  }
}

}  // namespace
}  // namespace tarvox
