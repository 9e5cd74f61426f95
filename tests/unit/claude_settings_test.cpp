#include "adapters/claude_settings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/provider_variables.h"
#include "formats/json/json.h"
#include "support/fault_platform.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

using testing::FaultPlatform;
using testing::TempHome;

// A fake key: whole-text comparisons may print it.
constexpr const char* kKey = "sk-test-claude-0001";
constexpr const char* kStation = "https://relay.example.com";

ImportPlan two_models() {
  return ImportPlan{.api_key = kKey,
                    .base_url = kStation,
                    .default_model = "relay-sonnet",
                    .selected_models = {"relay-sonnet", "relay-haiku"},
                    .catalog = std::nullopt,
                    .client = Client::Claude};
}

ImportPlan one_model() {
  ImportPlan plan = two_models();
  plan.default_model = "relay-opus";
  plan.selected_models = {"relay-opus"};
  return plan;
}

// The form Windows editors save in: byte-order mark and CRLF line breaks.
std::string windows_text(std::string_view lf_text) {
  std::string out = "\xEF\xBB\xBF";
  for (char c : lf_text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

std::string replace_path(std::string message, const std::string& path) {
  const std::size_t at = message.find("{path}");
  if (at != std::string::npos) message.replace(at, 6, path);
  return message;
}

class ClaudeSettingsTest : public ::testing::Test {
 protected:
  std::string settings_path() const { return path_of(home.locations(), FileKind::ClaudeSettings); }
  void put(const std::string& text) const { testing::write_file(settings_path(), text); }
  Result<FileChange> plan(const ImportPlan& import) {
    return plan_claude_settings(os, home.locations(), import);
  }

  TempHome home;
  FaultPlatform os{home.path()};
};

TEST_F(ClaudeSettingsTest, NoFileGivesTwoSpaceObjectWithManagedKeysInOrder) {
  const auto change = plan(two_models());
  ASSERT_TRUE(change) << change.error();
  EXPECT_EQ(change->kind, FileKind::ClaudeSettings);
  EXPECT_FALSE(change->before.has_value());
  EXPECT_EQ(change->after,
            R"({
  "model": "relay-sonnet",
  "modelPicker": {
    "replaceBuiltInOptions": true,
    "options": [
      {
        "model": "relay-sonnet",
        "label": "relay-sonnet",
        "description": "通过所选中转站调用"
      },
      {
        "model": "relay-haiku",
        "label": "relay-haiku",
        "description": "通过所选中转站调用"
      }
    ]
  },
  "availableModels": [
    "relay-sonnet",
    "relay-haiku"
  ],
  "env": {
    "ANTHROPIC_BASE_URL": "https://relay.example.com",
    "ANTHROPIC_AUTH_TOKEN": "sk-test-claude-0001",
    "ANTHROPIC_DEFAULT_HAIKU_MODEL": "relay-sonnet",
    "ANTHROPIC_DEFAULT_SONNET_MODEL": "relay-sonnet",
    "ANTHROPIC_DEFAULT_OPUS_MODEL": "relay-sonnet",
    "ANTHROPIC_DEFAULT_FABLE_MODEL": "relay-sonnet",
    "CLAUDE_CODE_SUBAGENT_MODEL": "relay-sonnet",
    "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC": "1"
  }
})");
}

// Permissions, hooks and the user's own variables stay where they are; routing
// keys that are not written again disappear; written keys keep their place.
TEST_F(ClaudeSettingsTest, ExistingSettingsChangeOnlyInManagedKeys) {
  const std::string before = windows_text(R"js({
    "$schema": "https://json.schemastore.org/claude-code-settings.json",
    "apiKeyHelper": "/usr/local/bin/key-helper",
    "permissions": {
        "allow": [
            "Bash(npm run test:*)",
            "Read(~/.zshrc)"
        ],
        "deny": [
            "Read(./.env)"
        ]
    },
    "model": "opus",
    "smallFastModel": "haiku",
    "hooks": {
        "PostToolUse": [
            {
                "matcher": "Edit",
                "hooks": [
                    {
                        "type": "command",
                        "command": "npx prettier --write"
                    }
                ]
            }
        ]
    },
    "env": {
        "PATH": "/opt/tools/bin:/usr/bin",
        "ANTHROPIC_API_KEY": "sk-test-old",
        "NODE_OPTIONS": "--max-old-space-size=4096",
        "AWS_REGION": "us-east-1",
        "ANTHROPIC_BASE_URL": "https://old.example.com",
        "CLAUDE_CODE_USE_VERTEX": "1",
        "anthropic_base_url": "kept"
    },
    "availableModels": [
        "opus",
        "haiku"
    ],
    "includeCoAuthoredBy": false
}
)js");
  put(before);

  const auto change = plan(one_model());
  ASSERT_TRUE(change) << change.error();
  EXPECT_EQ(change->before, before);
  EXPECT_EQ(change->after, windows_text(R"js({
    "$schema": "https://json.schemastore.org/claude-code-settings.json",
    "permissions": {
        "allow": [
            "Bash(npm run test:*)",
            "Read(~/.zshrc)"
        ],
        "deny": [
            "Read(./.env)"
        ]
    },
    "model": "relay-opus",
    "hooks": {
        "PostToolUse": [
            {
                "matcher": "Edit",
                "hooks": [
                    {
                        "type": "command",
                        "command": "npx prettier --write"
                    }
                ]
            }
        ]
    },
    "env": {
        "PATH": "/opt/tools/bin:/usr/bin",
        "NODE_OPTIONS": "--max-old-space-size=4096",
        "ANTHROPIC_BASE_URL": "https://relay.example.com",
        "anthropic_base_url": "kept",
        "ANTHROPIC_AUTH_TOKEN": "sk-test-claude-0001",
        "ANTHROPIC_DEFAULT_HAIKU_MODEL": "relay-opus",
        "ANTHROPIC_DEFAULT_SONNET_MODEL": "relay-opus",
        "ANTHROPIC_DEFAULT_OPUS_MODEL": "relay-opus",
        "ANTHROPIC_DEFAULT_FABLE_MODEL": "relay-opus",
        "CLAUDE_CODE_SUBAGENT_MODEL": "relay-opus",
        "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC": "1"
    },
    "availableModels": [
        "relay-opus"
    ],
    "includeCoAuthoredBy": false,
    "modelPicker": {
        "replaceBuiltInOptions": true,
        "options": [
            {
                "model": "relay-opus",
                "label": "relay-opus",
                "description": "通过所选中转站调用"
            }
        ]
    }
}
)js"));
}

// Every root key that routes Claude Code elsewhere goes, unless it is written
// again; unknown keys and near misses stay.
TEST_F(ClaudeSettingsTest, ReplacedRootKeysAreRemoved) {
  put(R"({"apiKeyHelper": "a", "apiBaseUrl": "b", "primaryModel": "c", "smallFastModel": "d",)"
      R"( "apiKey": "e", "fallbackModel": "f", "modelOverrides": {}, "advisorModel": "g",)"
      R"( "awsAuthRefresh": "h", "awsCredentialExport": "i", "gcpAuthRefresh": "j",)"
      R"( "ApiKey": "kept", "modelPickerExtra": "kept", "modelPicker": {"old": true}})");
  const auto change = plan(one_model());
  ASSERT_TRUE(change) << change.error();
  const auto after = json::parse(change->after);
  ASSERT_TRUE(after);
  std::vector<std::string> keys;
  for (const auto& member : after->items()) keys.push_back(member.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"ApiKey", "modelPickerExtra", "modelPicker", "model",
                                            "availableModels", "env"}));
}

struct ProviderNameCase {
  const char* name;
  bool removed;
};

void PrintTo(const ProviderNameCase& c, std::ostream* out) { *out << c.name; }

class ProviderVariableTest : public ::testing::TestWithParam<ProviderNameCase> {};

TEST_P(ProviderVariableTest, MatchesExactlyAndCaseSensitively) {
  EXPECT_EQ(is_provider_variable(GetParam().name), GetParam().removed) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, ProviderVariableTest,
    ::testing::Values(
        ProviderNameCase{"ANTHROPIC_API_KEY", true}, ProviderNameCase{"ANTHROPIC_MODEL", true},
        ProviderNameCase{"ANTHROPIC_", true}, ProviderNameCase{"AWS_REGION", true},
        ProviderNameCase{"AWS_", true}, ProviderNameCase{"VERTEX_REGION_CLAUDE_3_5", true},
        ProviderNameCase{"CLAUDE_CODE_USE_BEDROCK", true},
        ProviderNameCase{"CLAUDE_CODE_USE_VERTEX", true},
        ProviderNameCase{"CLAUDE_CODE_USE_FOUNDRY", true},
        ProviderNameCase{"CLAUDE_CODE_USE_GATEWAY", true},
        ProviderNameCase{"CLAUDE_CODE_USE_MANTLE", true},
        ProviderNameCase{"CLAUDE_CODE_USE_ANTHROPIC_AWS", true},
        ProviderNameCase{"CLAUDE_CODE_USE_ANTHROPIC_GOOGLE_CLOUD", true},
        ProviderNameCase{"CLAUDE_CODE_SUBAGENT_MODEL", true},
        ProviderNameCase{"CLAUDE_CODE_SUBAGENT_MODEL_FORCE", true},
        ProviderNameCase{"CLOUD_ML_REGION", true},
        ProviderNameCase{"GOOGLE_APPLICATION_CREDENTIALS", true},
        ProviderNameCase{"CLAUDE_CODE_OAUTH_TOKEN", true},
        ProviderNameCase{"CLAUDE_CODE_OAUTH_REFRESH_TOKEN", true},
        ProviderNameCase{"CLAUDE_CODE_OAUTH_SCOPES", true},
        ProviderNameCase{"CLAUDE_CODE_API_KEY_HELPER_TTL_MS", true},
        ProviderNameCase{"CLAUDE_CODE_SKIP_AUTH", true},
        ProviderNameCase{"CLAUDE_CODE_SKIP_VERTEX_AUTH", true},
        ProviderNameCase{"CLAUDE_CODE_SKIP_BEDROCK_AUTH", true},
        // Near misses stay.
        ProviderNameCase{"CLAUDE_CODE_USE_BEDROCK_X", false},
        ProviderNameCase{"CLAUDE_CODE_SUBAGENT_MODELS", false},
        ProviderNameCase{"CLAUDE_CODE_SKIP_", false},
        ProviderNameCase{"CLAUDE_CODE_SKIP_AUTH_X", false},
        ProviderNameCase{"CLAUDE_CODE_SKIP_VERTEX_auth", false},
        ProviderNameCase{"anthropic_base_url", false}, ProviderNameCase{"ANTHROPIC", false},
        ProviderNameCase{"Aws_REGION", false}, ProviderNameCase{"VERTEX_REGION", false},
        ProviderNameCase{"X_ANTHROPIC_API_KEY", false},
        ProviderNameCase{"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", false},
        ProviderNameCase{"PATH", false}, ProviderNameCase{"NODE_OPTIONS", false},
        ProviderNameCase{"", false}));

struct FailureCase {
  const char* label;
  std::string text;
  std::string message;  // "{path}" stands for the settings file's path
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.label; }

class ClaudeSettingsFailureTest : public ClaudeSettingsTest,
                                  public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ClaudeSettingsFailureTest, StopsWithTheMessage) {
  put(GetParam().text);
  const auto change = plan(one_model());
  ASSERT_FALSE(change) << GetParam().label;
  EXPECT_EQ(change.error(), replace_path(GetParam().message, settings_path())) << GetParam().label;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ClaudeSettingsFailureTest,
    ::testing::Values(
        FailureCase{"env is an array", R"({"env": ["ANTHROPIC_BASE_URL"]})",
                    "{path} 里的 env 不是对象，为避免覆盖你的配置，没有写入"},
        FailureCase{"env is a string", R"({"env": "PATH=/usr/bin"})",
                    "{path} 里的 env 不是对象，为避免覆盖你的配置，没有写入"},
        FailureCase{"env is null", R"({"env": null})",
                    "{path} 里的 env 不是对象，为避免覆盖你的配置，没有写入"},
        FailureCase{"root is an array", "[]",
                    "{path} 里的 <root> 不是对象，为避免覆盖你的配置，没有写入"},
        FailureCase{"comment", "{\n  // mine\n}",
                    "无法解析 {path}（第 2 行第 3 列）: "
                    "expected a member name at line 2 column 3"},
        FailureCase{"not UTF-8", "{\"model\": \"\xFF\"}",
                    "无法读取 {path}，请检查文件权限与 UTF-8 编码。"}));

}  // namespace
}  // namespace tarvox
