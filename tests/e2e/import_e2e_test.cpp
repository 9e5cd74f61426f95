// Imports through the real executable's --stdio bridge, against a fake station
// on 127.0.0.1 and a private home: the files on disk, byte for byte.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <map>
#include <memory>

#include "formats/jsonc/jsonc.h"
#include "storage/file_kind.h"
#include "support/bridge_session.h"
#include "support/child_process.h"
#include "support/fake_station.h"
#include "support/station_home.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

using testing::BridgeSession;

constexpr const char* kKey = "sk-test-e2e-import-93f1";
constexpr const char* kCatalog =
    R"({"data":[{"id":"claude-sonnet-4-5","display_name":"Sonnet"},{"id":"claude-opus-4-1"},)"
    R"({"id":"gpt-5","context_window":400000}]})";

// Replaces every "{NAME}" in `text` by its value.
std::string expand(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [name, value] : values) {
    const std::string token = "{" + name + "}";
    for (std::size_t at = text.find(token); at != std::string::npos;
         at = text.find(token, at + value.size())) {
      text.replace(at, token.size(), value);
    }
  }
  return text;
}

class ImportE2eTest : public ::testing::Test, protected testing::StationHome {
 protected:
  ImportE2eTest() : StationHome(kCatalog) {}

  std::string path(FileKind kind) const { return path_of(locations, kind); }
  std::string expanded(const std::string& text) const {
    return expand(text, {{"BASE", station.base_url()}, {"KEY", kKey}, {"CODEX", locations.codex_dir}});
  }
  void put(FileKind kind, const std::string& text) const { testing::write_file(path(kind), text); }
  std::string on_disk(FileKind kind) const {
    return testing::read_file(path(kind)).value_or("<absent>");
  }

  // One bridge session: discover for the client, then import; the reply of
  // the import. No reply of the session ever carries the key.
  json::Value import_into(const std::string& client, const std::vector<std::string>& selected,
                          const std::string& default_model) {
    BridgeSession bridge(*home);
    const std::string discovery = bridge.discover(client, kKey, station.base_url());
    EXPECT_FALSE(discovery.starts_with("error: ")) << discovery;
    json::Value reply = bridge.import(discovery, selected, default_model);
    EXPECT_EQ(bridge.transcript().find(kKey), std::string::npos);
    return reply;
  }
};

const std::vector<std::string> kTwoClaudeModels = {"claude-sonnet-4-5", "claude-opus-4-1"};

constexpr const char* kNewClaudeSettings = R"({
  "model": "claude-opus-4-1",
  "modelPicker": {
    "replaceBuiltInOptions": true,
    "options": [
      {
        "model": "claude-sonnet-4-5",
        "label": "claude-sonnet-4-5",
        "description": "通过所选中转站调用"
      },
      {
        "model": "claude-opus-4-1",
        "label": "claude-opus-4-1",
        "description": "通过所选中转站调用"
      }
    ]
  },
  "availableModels": [
    "claude-sonnet-4-5",
    "claude-opus-4-1"
  ],
  "env": {
    "ANTHROPIC_BASE_URL": "{BASE}",
    "ANTHROPIC_AUTH_TOKEN": "{KEY}",
    "ANTHROPIC_DEFAULT_HAIKU_MODEL": "claude-opus-4-1",
    "ANTHROPIC_DEFAULT_SONNET_MODEL": "claude-opus-4-1",
    "ANTHROPIC_DEFAULT_OPUS_MODEL": "claude-opus-4-1",
    "ANTHROPIC_DEFAULT_FABLE_MODEL": "claude-opus-4-1",
    "CLAUDE_CODE_SUBAGENT_MODEL": "claude-opus-4-1",
    "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC": "1"
  }
})";

constexpr const char* kNewVscodeSettings = R"({
    "claudeCode.environmentVariables": [
        {
            "name": "ANTHROPIC_BASE_URL",
            "value": "{BASE}"
        },
        {
            "name": "ANTHROPIC_AUTH_TOKEN",
            "value": "{KEY}"
        },
        {
            "name": "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC",
            "value": "1"
        }
    ],
    "claudeCode.disableLoginPrompt": true
})";

constexpr const char* kNewCodexConfig = R"(model = "gpt-5"
model_provider = "tarvox-connect"
cli_auth_credentials_store = "file"
web_search = "disabled"
openai_base_url = "{BASE}/v1"
model_catalog_json = "{CODEX}/tarvox-models.json"

[model_providers.tarvox-connect]
name = "Tarvox Connect"
base_url = "{BASE}/v1"
wire_api = "responses"
requires_openai_auth = true
supports_websockets = false
)";

constexpr const char* kNewCodexAuth = R"({
  "OPENAI_API_KEY": "{KEY}"
})";

constexpr const char* kNewDesktopProfile = R"({
  "inferenceProvider": "gateway",
  "inferenceGatewayBaseUrl": "{BASE}",
  "inferenceGatewayApiKey": "{KEY}",
  "inferenceGatewayAuthScheme": "bearer",
  "inferenceCredentialKind": "static",
  "modelDiscoveryEnabled": false,
  "inferenceModels": [
    "claude-opus-4-1",
    "claude-sonnet-4-5"
  ]
})";

constexpr const char* kNewDesktopMeta = R"({
  "entries": [
    {
      "id": "761c488f-5a98-4c98-bac9-8b667c5be40a",
      "name": "Tarvox Connect"
    }
  ],
  "appliedId": "761c488f-5a98-4c98-bac9-8b667c5be40a"
})";

constexpr const char* kDeploymentModeOnly = R"({
  "deploymentMode": "3p"
})";

struct EmptyHomeCase {
  const char* client;
  std::vector<std::string> selected;
  std::string default_model;
  FileKind primary;
  std::map<FileKind, const char*> files;  // every file the import writes, by exact text
  const char* first_next_step;
};

TEST_F(ImportE2eTest, EveryClientIntoAnEmptyHome) {
  const std::vector<EmptyHomeCase> cases = {
      {"claude", kTwoClaudeModels, "claude-opus-4-1", FileKind::ClaudeSettings,
       {{FileKind::ClaudeSettings, kNewClaudeSettings}},
       "退出当前 Claude Code 进程，在新终端重新运行 claude。"},
      {"claude-vscode", kTwoClaudeModels, "claude-opus-4-1", FileKind::ClaudeVscode,
       {{FileKind::ClaudeSettings, kNewClaudeSettings}, {FileKind::ClaudeVscode, kNewVscodeSettings}},
       "在 VS Code 执行 Developer: Reload Window，再新建 Claude Code 会话。"},
      {"claude-desktop", kTwoClaudeModels, "claude-opus-4-1", FileKind::ClaudeDesktopProfile,
       {{FileKind::ClaudeDesktopProfile, kNewDesktopProfile},
        {FileKind::ClaudeDesktopMeta, kNewDesktopMeta},
        {FileKind::ClaudeThreepConfig, kDeploymentModeOnly},
        {FileKind::ClaudeDesktopConfig, kDeploymentModeOnly}},
       "从系统托盘退出 Claude，再重新打开；仅关闭窗口可能仍在后台运行。"},
      {"codex", {"gpt-5"}, "gpt-5", FileKind::CodexConfig,
       {{FileKind::CodexConfig, kNewCodexConfig}, {FileKind::CodexAuth, kNewCodexAuth}},
       "退出当前 Codex 进程并重新运行 codex。"},
      {"codex-desktop", {"gpt-5"}, "gpt-5", FileKind::CodexConfig,
       {{FileKind::CodexConfig, kNewCodexConfig}, {FileKind::CodexAuth, kNewCodexAuth}},
       "完全退出 Codex 桌面应用，再重新打开；本地旧聊天可继续使用导入的 API。"},
  };
  for (const EmptyHomeCase& test : cases) {
    SCOPED_TRACE(test.client);
    fresh_home();
    const json::Value reply = import_into(test.client, test.selected, test.default_model);
    ASSERT_TRUE(reply["ok"].get<bool>()) << reply["error"];
    const json::Value& result = reply["result"];
    EXPECT_EQ(result["client"], test.client);
    EXPECT_EQ(result["model"], test.default_model);
    EXPECT_EQ(result["selectedModels"], json::Value(test.selected));
    EXPECT_EQ(result["baseUrl"], station.base_url());
    EXPECT_EQ(result["changed"], true);
    EXPECT_EQ(result["configPath"], path(test.primary));
    EXPECT_EQ(result["nextSteps"][0], test.first_next_step);
    for (const auto& [kind, text] : test.files) {
      EXPECT_EQ(on_disk(kind), expanded(text)) << kind_name(kind);
    }
  }
}

TEST_F(ImportE2eTest, CodexGetsACatalogEntryPerSelectedModelWithTheStationsFigures) {
  const json::Value reply = import_into("codex", {"gpt-5", "claude-opus-4-1"}, "claude-opus-4-1");
  ASSERT_TRUE(reply["ok"].get<bool>()) << reply["error"];
  const auto catalog = json::parse(on_disk(FileKind::CodexCatalog));
  ASSERT_TRUE(catalog);
  const json::Value& models = (*catalog)["models"];
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[0]["slug"], "gpt-5");
  EXPECT_EQ(models[0]["context_window"], 400000);
  EXPECT_EQ(models[0]["max_context_window"], 400000);
  EXPECT_EQ(models[1]["slug"], "claude-opus-4-1");
  EXPECT_EQ(models[1]["priority"], 1);
  EXPECT_EQ(models[1]["context_window"], 32768);
}

constexpr const char* kUserClaudeSettings = R"json({
  "permissions": {
    "allow": [
      "Bash(npm test)"
    ],
    "deny": []
  },
  "model": "opus",
  "hooks": {
    "PostToolUse": []
  },
  "apiKeyHelper": "/usr/local/bin/key.sh",
  "env": {
    "PATH": "/usr/bin",
    "ANTHROPIC_API_KEY": "sk-old",
    "AWS_REGION": "us-east-1",
    "NODE_OPTIONS": "--max-old-space-size=4096"
  }
}
)json";

constexpr const char* kImportedClaudeSettings = R"json({
  "permissions": {
    "allow": [
      "Bash(npm test)"
    ],
    "deny": []
  },
  "model": "claude-sonnet-4-5",
  "hooks": {
    "PostToolUse": []
  },
  "env": {
    "PATH": "/usr/bin",
    "NODE_OPTIONS": "--max-old-space-size=4096",
    "ANTHROPIC_BASE_URL": "{BASE}",
    "ANTHROPIC_AUTH_TOKEN": "{KEY}",
    "ANTHROPIC_DEFAULT_HAIKU_MODEL": "claude-sonnet-4-5",
    "ANTHROPIC_DEFAULT_SONNET_MODEL": "claude-sonnet-4-5",
    "ANTHROPIC_DEFAULT_OPUS_MODEL": "claude-sonnet-4-5",
    "ANTHROPIC_DEFAULT_FABLE_MODEL": "claude-sonnet-4-5",
    "CLAUDE_CODE_SUBAGENT_MODEL": "claude-sonnet-4-5",
    "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC": "1"
  },
  "modelPicker": {
    "replaceBuiltInOptions": true,
    "options": [
      {
        "model": "claude-sonnet-4-5",
        "label": "claude-sonnet-4-5",
        "description": "通过所选中转站调用"
      }
    ]
  },
  "availableModels": [
    "claude-sonnet-4-5"
  ]
}
)json";

constexpr const char* kUserCodexConfig = R"(# my codex config
model = "o3"  # old model
model_reasoning_effort = "high"
review_model = "o3"
openai_base_url = "https://old.example/v1"
approval_policy = "on-request"

[model_providers.other]
name = "Other"
base_url = "https://other.example/v1"

# profiles
[profiles.fast]
model = "o4-mini"
)";

constexpr const char* kImportedCodexConfig = R"(# my codex config
model = "gpt-5"  # old model
openai_base_url = "{BASE}/v1"
approval_policy = "on-request"
model_provider = "tarvox-connect"
cli_auth_credentials_store = "file"
web_search = "disabled"
model_catalog_json = "{CODEX}/tarvox-models.json"

[model_providers.other]
name = "Other"
base_url = "https://other.example/v1"

[model_providers.tarvox-connect]
name = "Tarvox Connect"
base_url = "{BASE}/v1"
wire_api = "responses"
requires_openai_auth = true
supports_websockets = false

# profiles
[profiles.fast]
model = "o4-mini"
)";

constexpr const char* kUserDesktopProfile =
    "{\r\n    \"inferenceProvider\": \"bedrock\",\r\n    \"customKey\": 1\r\n}\r\n";

constexpr const char* kImportedDesktopProfile =
    "{\r\n    \"inferenceProvider\": \"gateway\",\r\n    \"customKey\": 1,\r\n"
    "    \"inferenceGatewayBaseUrl\": \"{BASE}\",\r\n    \"inferenceGatewayApiKey\": \"{KEY}\",\r\n"
    "    \"inferenceGatewayAuthScheme\": \"bearer\",\r\n    \"inferenceCredentialKind\": \"static\",\r\n"
    "    \"modelDiscoveryEnabled\": false,\r\n    \"inferenceModels\": [\r\n"
    "        \"claude-sonnet-4-5\"\r\n    ]\r\n}\r\n";

constexpr const char* kUserDesktopMeta =
    R"({"entries":[{"id":"other-1","name":"Work"}],"appliedId":"other-1","extra":true})";

constexpr const char* kImportedDesktopMeta = R"({
  "entries": [
    {
      "id": "other-1",
      "name": "Work"
    },
    {
      "id": "761c488f-5a98-4c98-bac9-8b667c5be40a",
      "name": "Tarvox Connect"
    }
  ],
  "appliedId": "761c488f-5a98-4c98-bac9-8b667c5be40a",
  "extra": true
})";

constexpr const char* kUserThreepConfig = R"({
  "deploymentMode": "1p",
  "telemetry": false
}
)";

constexpr const char* kImportedThreepConfig = R"({
  "deploymentMode": "3p",
  "telemetry": false
}
)";

constexpr const char* kUserDesktopConfig = R"({
  "preferences": {
    "menuBarEnabled": true
  },
  "mcpServers": {}
})";

constexpr const char* kImportedDesktopConfig = R"({
  "preferences": {
    "menuBarEnabled": true
  },
  "mcpServers": {},
  "deploymentMode": "3p"
})";

struct ExistingHomeCase {
  const char* client;
  std::string model;
  std::map<FileKind, const char*> before;
  std::map<FileKind, const char*> after;
};

TEST_F(ImportE2eTest, ExistingFilesKeepEverythingOutsideTheManagedKeys) {
  const std::vector<ExistingHomeCase> cases = {
      {"claude", "claude-sonnet-4-5", {{FileKind::ClaudeSettings, kUserClaudeSettings}},
       {{FileKind::ClaudeSettings, kImportedClaudeSettings}}},
      {"codex", "gpt-5",
       {{FileKind::CodexConfig, kUserCodexConfig},
        {FileKind::CodexAuth, R"({"auth_mode":"chatgpt","tokens":{"id_token":"x"}})"}},
       {{FileKind::CodexConfig, kImportedCodexConfig}, {FileKind::CodexAuth, kNewCodexAuth}}},
      {"claude-desktop", "claude-sonnet-4-5",
       {{FileKind::ClaudeDesktopProfile, kUserDesktopProfile},
        {FileKind::ClaudeDesktopMeta, kUserDesktopMeta},
        {FileKind::ClaudeThreepConfig, kUserThreepConfig},
        {FileKind::ClaudeDesktopConfig, kUserDesktopConfig}},
       {{FileKind::ClaudeDesktopProfile, kImportedDesktopProfile},
        {FileKind::ClaudeDesktopMeta, kImportedDesktopMeta},
        {FileKind::ClaudeThreepConfig, kImportedThreepConfig},
        {FileKind::ClaudeDesktopConfig, kImportedDesktopConfig}}},
  };
  for (const ExistingHomeCase& test : cases) {
    SCOPED_TRACE(test.client);
    fresh_home();
    for (const auto& [kind, text] : test.before) put(kind, text);
    // Another profile of the desktop app, which the import must not touch.
    const std::string other_profile = locations.claude_3p_dir + "/configLibrary/other-1.json";
    testing::write_file(other_profile, R"({"inferenceProvider":"vertex"})");

    const json::Value reply = import_into(test.client, {test.model}, test.model);
    ASSERT_TRUE(reply["ok"].get<bool>()) << reply["error"];
    for (const auto& [kind, text] : test.after) {
      EXPECT_EQ(on_disk(kind), expanded(text)) << kind_name(kind);
    }
    EXPECT_EQ(testing::read_file(other_profile), R"({"inferenceProvider":"vertex"})");
  }
}

constexpr const char* kUserVscodeHead = R"(// VS Code user settings
{
    "editor.fontSize": 14, // bigger
    /* keep */
    "claudeCode.environmentVariables": )";
constexpr const char* kUserVscodeList = R"([
        {"name": "MY_VAR", "value": "x", "note": "mine"}, // own
        {"name": "ANTHROPIC_MODEL", "value": "old"},
        {"name": "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "value": "0"}
    ])";
constexpr const char* kUserVscodeTail = R"(,
    "claudeCode": {"environmentVariables": []},
    "claudeCode.disableLoginPrompt": false, // sign in
    "files.autoSave": "afterDelay",
}
)";

TEST_F(ImportE2eTest, VscodeSettingsChangeOnlyTheEnvironmentListAndTheLoginSwitch) {
  put(FileKind::ClaudeSettings, kUserClaudeSettings);
  const std::string head = kUserVscodeHead;
  std::string tail = kUserVscodeTail;
  put(FileKind::ClaudeVscode, head + kUserVscodeList + tail);
  tail.replace(tail.find("false"), 5, "true");

  const json::Value reply = import_into("claude-vscode", {"claude-sonnet-4-5"}, "claude-sonnet-4-5");
  ASSERT_TRUE(reply["ok"].get<bool>()) << reply["error"];

  EXPECT_EQ(on_disk(FileKind::ClaudeSettings), expanded(kImportedClaudeSettings));
  const std::string settings = on_disk(FileKind::ClaudeVscode);
  ASSERT_TRUE(settings.starts_with(head) && settings.ends_with(tail));
  const auto list = json::parse(settings.substr(head.size(), settings.size() - head.size() - tail.size()));
  ASSERT_TRUE(list);
  EXPECT_EQ(json::write_compact(*list).value(),
            expanded(R"([{"name":"MY_VAR","value":"x","note":"mine"},)"
                     R"({"name":"ANTHROPIC_BASE_URL","value":"{BASE}"},)"
                     R"({"name":"ANTHROPIC_AUTH_TOKEN","value":"{KEY}"},)"
                     R"({"name":"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC","value":"1"}])"));
}

TEST_F(ImportE2eTest, ASecondImportKeepsTheBackupOfTheFirst) {
  put(FileKind::ClaudeSettings, kUserClaudeSettings);
  ASSERT_TRUE(import_into("claude", {"claude-sonnet-4-5"}, "claude-sonnet-4-5")["ok"].get<bool>());
  ASSERT_TRUE(import_into("claude", kTwoClaudeModels, "claude-opus-4-1")["ok"].get<bool>());

  const auto record =
      testing::read_file(record_path(locations, Client::Claude, RecordKind::Backup));
  ASSERT_TRUE(record);
  const json::Value backup = json::parse(*record).value();
  ASSERT_EQ(backup["entries"].size(), 1u);
  EXPECT_TRUE(backup["entries"][0]["before"] == kUserClaudeSettings);
  EXPECT_EQ(json::parse(on_disk(FileKind::ClaudeSettings)).value()["availableModels"],
            json::Value(kTwoClaudeModels));
}

TEST_F(ImportE2eTest, ASecondInstanceHoldingTheLockStopsTheImportAndTheDiscoveryStays) {
  BridgeSession bridge(*home);
  const std::string discovery = bridge.discover("claude", kKey, station.base_url());
  {
    testing::ChildProcess holder(testing::helper_program("lock_holder"), {locations.app_dir});
    ASSERT_EQ(holder.read_line(), "locked");
    const json::Value refused = bridge.import(discovery, {"claude-opus-4-1"}, "claude-opus-4-1");
    EXPECT_EQ(refused["error"], "另一个导入操作正在进行，请稍后重试。");
    EXPECT_FALSE(testing::read_file(path(FileKind::ClaudeSettings)));
  }
  // The same selection goes through once the other instance is gone, without
  // fetching again; after that the discovery is used up.
  const json::Value retried = bridge.import(discovery, {"claude-opus-4-1"}, "claude-opus-4-1");
  EXPECT_EQ(retried["ok"], true) << retried["error"];
  const json::Value again = bridge.import(discovery, {"claude-opus-4-1"}, "claude-opus-4-1");
  EXPECT_EQ(again["ok"], false);
  EXPECT_EQ(bridge.transcript().find(kKey), std::string::npos);
}

// A named pipe where the settings file should be must not stall the import
// while it holds the busy gate and the write lock.
TEST_F(ImportE2eTest, NamedPipeForTheSettingsFileFailsTheImportAndTheNextOneWorks) {
  const std::string settings = path(FileKind::ClaudeSettings);
  std::filesystem::create_directories(locations.claude_dir);
  ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);
  BridgeSession bridge(*home);
  const std::string discovery = bridge.discover("claude", kKey, station.base_url());
  const json::Value refused = bridge.import(discovery, {"claude-opus-4-1"}, "claude-opus-4-1");
  EXPECT_EQ(refused["error"], "无法读取 " + settings + "，请检查文件权限与 UTF-8 编码。");

  std::filesystem::remove(settings);
  const json::Value retried = bridge.import(discovery, {"claude-opus-4-1"}, "claude-opus-4-1");
  EXPECT_EQ(retried["ok"], true) << retried["error"];
}

}  // namespace
}  // namespace tarvox
