#include "adapters/desktop_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/fault_platform.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

using testing::FaultPlatform;
using testing::Op;
using testing::TempHome;

constexpr const char* kIncompatibleModel =
    "Claude 桌面版需要 claude-sonnet-*、claude-opus-*、claude-haiku-* 或 claude-fable-* 模型 ID。"
    "请只勾选兼容模型；其他别名需要中转站提供 Claude 路由。";
constexpr const char* kNotJson = "Claude 桌面配置不是有效 JSON，未修改配置。";
constexpr const char* kNotObject = "Claude 桌面配置格式不正确，未修改配置。";
constexpr const char* kEntriesNotArray = "Claude 桌面配置目录的 entries 格式无效，未修改配置。";
constexpr const char* kUnrecognisedEntry = "Claude 桌面配置目录包含无法识别的条目，未修改配置。";

// Fake credentials: texts holding them are only compared whole, never printed.
constexpr const char* kKey = "sk-test-desktop-0001";
constexpr const char* kOtherKey = "sk-test-desktop-0002";
constexpr const char* kBaseUrl = "https://relay.example";

const std::string kProfileId(PROFILE_ID);

const std::string kModeOnly = "{\n  \"deploymentMode\": \"3p\"\n}";

const std::string kFreshProfile =
    "{\n"
    "  \"inferenceProvider\": \"gateway\",\n"
    "  \"inferenceGatewayBaseUrl\": \"https://relay.example\",\n"
    "  \"inferenceGatewayApiKey\": \"sk-test-desktop-0001\",\n"
    "  \"inferenceGatewayAuthScheme\": \"bearer\",\n"
    "  \"inferenceCredentialKind\": \"static\",\n"
    "  \"modelDiscoveryEnabled\": false,\n"
    "  \"inferenceModels\": [\n"
    "    \"claude-opus-4-1\",\n"
    "    \"claude-sonnet-4-5\",\n"
    "    \"claude-haiku-4-5\"\n"
    "  ]\n"
    "}";

const std::string kFreshLibrary =
    "{\n"
    "  \"entries\": [\n"
    "    {\n"
    "      \"id\": \"" + kProfileId + "\",\n"
    "      \"name\": \"Tarvox Connect\"\n"
    "    }\n"
    "  ],\n"
    "  \"appliedId\": \"" + kProfileId + "\"\n"
    "}";

// The default is the second of three selected models.
ImportPlan desktop_plan(std::vector<std::string> selected = {"claude-sonnet-4-5", "claude-opus-4-1",
                                                             "claude-haiku-4-5"},
                        std::string default_model = "claude-opus-4-1") {
  ImportPlan plan;
  plan.api_key = kKey;
  plan.base_url = kBaseUrl;
  plan.default_model = std::move(default_model);
  plan.selected_models = std::move(selected);
  plan.client = Client::ClaudeDesktop;
  return plan;
}

std::vector<FileKind> kinds_of(const std::vector<FileChange>& changes) {
  std::vector<FileKind> kinds;
  for (const FileChange& change : changes) kinds.push_back(change.kind);
  return kinds;
}

class DesktopConfig : public ::testing::Test {
 protected:
  std::string path(FileKind kind) const { return path_of(locations, kind); }
  void put(FileKind kind, const std::string& text) const { testing::write_file(path(kind), text); }

  Result<std::vector<FileChange>> plan_import(const ImportPlan& plan = desktop_plan()) {
    return plan_claude_desktop(os, locations, plan);
  }

  // The after text of the change of `kind` in a successful plan.
  std::string after(FileKind kind, const ImportPlan& plan = desktop_plan()) {
    auto changes = plan_import(plan);
    if (!changes) return "error: " + changes.error();
    for (const FileChange& change : *changes) {
      if (change.kind == kind) return change.after;
    }
    return "no change";
  }

  // Whether any file operation touched a path containing `part`.
  bool touched(const std::string& part) const {
    const auto calls = os.calls();
    return std::any_of(calls.begin(), calls.end(), [&](const testing::Call& call) {
      return call.path.find(part) != std::string::npos;
    });
  }

  TempHome home;
  ConfigLocations locations = home.locations();
  FaultPlatform os;
};

TEST(ClaudeDesktopModel, AcceptsOnlyClaudeFamiliesWithAVersion) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"claude-sonnet-4-5", true},
      {"Anthropic/Claude-Opus-4-1", true},
      {"claude-haiku-4-5", true},
      {"claude-fable-1", true},
      {"CLAUDE-SONNET-4-5-20250929", true},
      {"anthropic/claude-haiku-x", true},
      {"claude-opus-4-1]", true},   // only "[" is refused
      {"claude-sonnet-Ä", true},    // non-ASCII after the prefix is fine
      {"gpt-5", false},
      {"claude-sonnet-", false},    // nothing after the prefix
      {"anthropic/claude-opus-", false},
      {"claude-3-5-sonnet", false},
      {"claude-opus-4[1m]", false},
      {"claude-sonnet-[1m]", false},
      {"", false},
      {"anthropic/", false},
      {"claude-sonnet", false},
      {"claude-instant-1", false},
      {" claude-sonnet-4-5", false},  // no trimming
      {"openai/claude-sonnet-4-5", false},
      {"anthropic/anthropic/claude-sonnet-4-5", false},  // the provider is set aside once
      {"anthropic-claude-sonnet-4-5", false},
      {"\xEF\xBC\xA3laude-sonnet-4-5", false},  // fullwidth C is not ASCII
  };
  for (const auto& [id, accepted] : cases) {
    EXPECT_EQ(is_claude_desktop_model(id), accepted) << id;
  }
}

TEST_F(DesktopConfig, EmptyHomeGetsFourNewFilesInOrderAndNothingIsWritten) {
  auto changes = plan_import();
  ASSERT_TRUE(changes) << changes.error();
  EXPECT_EQ(kinds_of(*changes),
            (std::vector<FileKind>{FileKind::ClaudeDesktopProfile, FileKind::ClaudeDesktopMeta,
                                   FileKind::ClaudeThreepConfig, FileKind::ClaudeDesktopConfig}));
  ASSERT_EQ(changes->size(), 4u);
  for (const FileChange& change : *changes) EXPECT_FALSE(change.before.has_value());
  EXPECT_EQ((*changes)[0].after, kFreshProfile);
  EXPECT_EQ((*changes)[1].after, kFreshLibrary);
  EXPECT_EQ((*changes)[2].after, kModeOnly);
  EXPECT_EQ((*changes)[3].after, kModeOnly);
  EXPECT_TRUE(testing::list_dir(home.path()).empty());
}

TEST_F(DesktopConfig, DefaultModelLeadsAndIsNotRepeated) {
  const auto profile =
      after(FileKind::ClaudeDesktopProfile, desktop_plan({"claude-sonnet-4-5", "claude-opus-4-1"}));
  EXPECT_NE(profile.find("\"inferenceModels\": [\n"
                         "    \"claude-opus-4-1\",\n"
                         "    \"claude-sonnet-4-5\"\n"
                         "  ]"),
            std::string::npos);
}

TEST_F(DesktopConfig, ExistingProfileKeepsOtherKeysAndItsStyle) {
  const std::string before =
      "{\r\n"
      "    \"theme\": \"dark\",\r\n"
      "    \"inferenceProvider\": \"anthropic\",\r\n"
      "    \"inferenceModels\": [\"old-model\"],\r\n"
      "    \"extra\": {\"nested\": 1}\r\n"
      "}\r\n";
  put(FileKind::ClaudeDesktopProfile, before);
  auto changes = plan_import();
  ASSERT_TRUE(changes) << changes.error();
  EXPECT_EQ((*changes)[0].before, before);
  EXPECT_EQ((*changes)[0].after,
            "{\r\n"
            "    \"theme\": \"dark\",\r\n"
            "    \"inferenceProvider\": \"gateway\",\r\n"
            "    \"inferenceModels\": [\r\n"
            "        \"claude-opus-4-1\",\r\n"
            "        \"claude-sonnet-4-5\",\r\n"
            "        \"claude-haiku-4-5\"\r\n"
            "    ],\r\n"
            "    \"extra\": {\r\n"
            "        \"nested\": 1\r\n"
            "    },\r\n"
            "    \"inferenceGatewayBaseUrl\": \"https://relay.example\",\r\n"
            "    \"inferenceGatewayApiKey\": \"sk-test-desktop-0001\",\r\n"
            "    \"inferenceGatewayAuthScheme\": \"bearer\",\r\n"
            "    \"inferenceCredentialKind\": \"static\",\r\n"
            "    \"modelDiscoveryEnabled\": false\r\n"
            "}\r\n");
}

TEST_F(DesktopConfig, SettingsFilesKeepOtherSettingsAndOnlyTheModeChanges) {
  const std::string app_settings =
      "{\n\t\"globalShortcut\": \"Ctrl+Space\",\n\t\"deploymentMode\": \"1p\",\n\t\"locale\": "
      "\"zh-CN\"\n}\n";
  const std::string third_party = "\xEF\xBB\xBF{\"gatewayTimeout\": 30}";
  put(FileKind::ClaudeDesktopConfig, app_settings);
  put(FileKind::ClaudeThreepConfig, third_party);
  auto changes = plan_import();
  ASSERT_TRUE(changes) << changes.error();
  EXPECT_EQ((*changes)[2].before, third_party);
  EXPECT_EQ((*changes)[2].after,
            "\xEF\xBB\xBF{\n  \"gatewayTimeout\": 30,\n  \"deploymentMode\": \"3p\"\n}");
  EXPECT_EQ((*changes)[3].before, app_settings);
  EXPECT_EQ((*changes)[3].after,
            "{\n\t\"globalShortcut\": \"Ctrl+Space\",\n\t\"deploymentMode\": \"3p\",\n\t\"locale\": "
            "\"zh-CN\"\n}\n");
}

TEST_F(DesktopConfig, LibraryKeepsOtherProfilesAndAppliesTheOwnOne) {
  const std::string before =
      R"({"appliedId": "work", "entries": [{"id": "work", "name": "Work"}, {"id": "lab"}],)"
      R"( "version": 3})";
  put(FileKind::ClaudeDesktopMeta, before);
  auto changes = plan_import();
  ASSERT_TRUE(changes) << changes.error();
  EXPECT_EQ((*changes)[1].before, before);
  EXPECT_EQ((*changes)[1].after,
            "{\n"
            "  \"appliedId\": \"" + kProfileId + "\",\n"
            "  \"entries\": [\n"
            "    {\n"
            "      \"id\": \"work\",\n"
            "      \"name\": \"Work\"\n"
            "    },\n"
            "    {\n"
            "      \"id\": \"lab\"\n"
            "    },\n"
            "    {\n"
            "      \"id\": \"" + kProfileId + "\",\n"
            "      \"name\": \"Tarvox Connect\"\n"
            "    }\n"
            "  ],\n"
            "  \"version\": 3\n"
            "}");
}

TEST_F(DesktopConfig, OwnLibraryEntryKeepsItsMembersAndOnlyItsNameChanges) {
  put(FileKind::ClaudeDesktopMeta,
      R"({"entries": [{"name": "Old", "id": ")" + kProfileId + R"(", "color": "blue"},)"
      R"( {"id": ")" + kProfileId + R"(", "pinned": true}], "entries2": []})");
  EXPECT_EQ(after(FileKind::ClaudeDesktopMeta),
            "{\n"
            "  \"entries\": [\n"
            "    {\n"
            "      \"name\": \"Tarvox Connect\",\n"
            "      \"id\": \"" + kProfileId + "\",\n"
            "      \"color\": \"blue\"\n"
            "    },\n"
            "    {\n"
            "      \"id\": \"" + kProfileId + "\",\n"
            "      \"pinned\": true\n"
            "    }\n"
            "  ],\n"
            "  \"entries2\": [],\n"
            "  \"appliedId\": \"" + kProfileId + "\"\n"
            "}");
}

TEST_F(DesktopConfig, OwnLibraryEntryWithoutNameGetsItAppended) {
  put(FileKind::ClaudeDesktopMeta, R"({"entries": [{"id": ")" + kProfileId + R"(", "n": {}}]})");
  EXPECT_EQ(after(FileKind::ClaudeDesktopMeta),
            "{\n"
            "  \"entries\": [\n"
            "    {\n"
            "      \"id\": \"" + kProfileId + "\",\n"
            "      \"n\": {},\n"
            "      \"name\": \"Tarvox Connect\"\n"
            "    }\n"
            "  ],\n"
            "  \"appliedId\": \"" + kProfileId + "\"\n"
            "}");
}

TEST_F(DesktopConfig, RepeatedImportRewritesTheSameProfileAndEntry) {
  auto first = plan_import();
  ASSERT_TRUE(first) << first.error();
  for (const FileChange& change : *first) put(change.kind, change.after);

  ImportPlan second = desktop_plan({"claude-haiku-4-5"}, "claude-haiku-4-5");
  second.api_key = kOtherKey;
  second.base_url = "https://other.example";
  auto changes = plan_import(second);
  ASSERT_TRUE(changes) << changes.error();
  EXPECT_EQ((*changes)[0].after,
            "{\n"
            "  \"inferenceProvider\": \"gateway\",\n"
            "  \"inferenceGatewayBaseUrl\": \"https://other.example\",\n"
            "  \"inferenceGatewayApiKey\": \"sk-test-desktop-0002\",\n"
            "  \"inferenceGatewayAuthScheme\": \"bearer\",\n"
            "  \"inferenceCredentialKind\": \"static\",\n"
            "  \"modelDiscoveryEnabled\": false,\n"
            "  \"inferenceModels\": [\n"
            "    \"claude-haiku-4-5\"\n"
            "  ]\n"
            "}");
  for (std::size_t i = 1; i < changes->size(); ++i) {
    EXPECT_EQ((*changes)[i].after, (*changes)[i].before) << "change " << i;
  }
}

TEST_F(DesktopConfig, BrokenLibraryIsRefusedAndLaterFilesAreNotRead) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", kNotJson},
      {" \n\t", kNotJson},
      {"\xEF\xBB\xBF{}", kNotJson},
      {R"({"entries": [],})", kNotJson},
      {"[]", kNotObject},
      {R"("entries")", kNotObject},
      {R"({"entries": {}})", kEntriesNotArray},
      {R"({"entries": null})", kEntriesNotArray},
      {R"({"entries": [{"name": "x"}]})", kUnrecognisedEntry},
      {R"({"entries": [42]})", kUnrecognisedEntry},
      {R"({"entries": [{"id": 7}]})", kUnrecognisedEntry},
      {R"({"entries": [{"id": "a"}, "b"]})", kUnrecognisedEntry},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE("_meta.json: " + text);
    TempHome case_home;
    const ConfigLocations case_locations = case_home.locations();
    FaultPlatform case_os;
    testing::write_file(path_of(case_locations, FileKind::ClaudeDesktopMeta), text);
    auto changes = plan_claude_desktop(case_os, case_locations, desktop_plan());
    ASSERT_FALSE(changes);
    EXPECT_EQ(changes.error(), message);
    for (const testing::Call& call : case_os.calls()) {
      EXPECT_EQ(call.path.find("claude_desktop_config.json"), std::string::npos) << call.path;
    }
  }
}

TEST_F(DesktopConfig, BrokenProfileStopsBeforeTheLibrary) {
  put(FileKind::ClaudeDesktopProfile, "[1]");
  auto changes = plan_import();
  ASSERT_FALSE(changes);
  EXPECT_EQ(changes.error(), path(FileKind::ClaudeDesktopProfile) +
                                 " 里的 <root> 不是对象，为避免覆盖你的配置，没有写入");
  EXPECT_FALSE(touched("_meta.json"));
}

TEST_F(DesktopConfig, ReadFailureOfAnyFileIsReportedUnchanged) {
  const FileKind kinds[] = {FileKind::ClaudeDesktopProfile, FileKind::ClaudeDesktopMeta,
                            FileKind::ClaudeThreepConfig, FileKind::ClaudeDesktopConfig};
  for (const FileKind kind : kinds) {
    SCOPED_TRACE(path(kind));
    FaultPlatform failing_os;
    for (const FileKind present : kinds) put(present, "{}");
    failing_os.fail(Op::ReadFile, testing::path_is(path(kind)));
    auto changes = plan_claude_desktop(failing_os, locations, desktop_plan());
    ASSERT_FALSE(changes);
    EXPECT_EQ(changes.error(), "无法读取 " + path(kind) + "，请检查文件权限与 UTF-8 编码。");
  }
}

TEST_F(DesktopConfig, IncompatibleModelIsRefusedBeforeAnyFileIsRead) {
  put(FileKind::ClaudeDesktopMeta, "not json");
  auto changes = plan_import(desktop_plan({"claude-sonnet-4-5", "gpt-5"}, "claude-sonnet-4-5"));
  ASSERT_FALSE(changes);
  EXPECT_EQ(changes.error(), kIncompatibleModel);
  EXPECT_TRUE(os.calls().empty());
}

TEST_F(DesktopConfig, SetJsonKeysSetsPairsInOrder) {
  put(FileKind::ClaudeThreepConfig, R"({"b": 0})");
  auto change = set_json_keys(os, locations, FileKind::ClaudeThreepConfig,
                              {{"a", 1}, {"b", json::Value::array()}, {"c", nullptr}});
  ASSERT_TRUE(change) << change.error();
  EXPECT_EQ(change->kind, FileKind::ClaudeThreepConfig);
  EXPECT_EQ(change->after, "{\n  \"b\": [],\n  \"a\": 1,\n  \"c\": null\n}");
}

}  // namespace
}  // namespace tarvox
