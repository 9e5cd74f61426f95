#include "adapters/vscode_config.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "support/fault_platform.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

using testing::FaultPlatform;
using testing::TempHome;

// A fake key: whole-text comparisons may print it.
constexpr const char* kKey = "sk-test-vscode-0001";

constexpr const char* kNotJsonc = "VS Code 用户设置不是有效 JSONC，未修改配置。";
constexpr const char* kRootNotObject = "VS Code 用户设置必须是对象，未修改配置。";
constexpr const char* kNotAnArray = "claudeCode.environmentVariables 必须是数组，未修改配置。";
constexpr const char* kInvalidEntry = "Claude VS Code 环境变量格式无效，未修改配置。";
constexpr const char* kEditFailed = "无法解析 VS Code 设置。";
constexpr const char* kDuplicate =
    "VS Code 中有重复的 claudeCode.environmentVariables 设置，请合并后再导入。";
constexpr const char* kDuplicateLoginSwitch =
    "VS Code 中有重复的 claudeCode.disableLoginPrompt 设置，请合并后再导入。";

ImportPlan station_plan() {
  return ImportPlan{.api_key = kKey,
                    .base_url = "https://relay.example.com",
                    .default_model = "relay-sonnet",
                    .selected_models = {"relay-sonnet"},
                    .catalog = std::nullopt,
                    .client = Client::ClaudeVscode};
}

// The list as an import leaves it, one level deep in a four-space file. The
// login switch cases hold it already, so only the switch can differ.
const std::string kManagedList = R"([
        {
            "name": "ANTHROPIC_BASE_URL",
            "value": "https://relay.example.com"
        },
        {
            "name": "ANTHROPIC_AUTH_TOKEN",
            "value": "sk-test-vscode-0001"
        },
        {
            "name": "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC",
            "value": "1"
        }
    ])";

const std::string kOnlyManagedEntries = "{\n    \"claudeCode.environmentVariables\": " +
                                       kManagedList +
                                       ",\n    \"claudeCode.disableLoginPrompt\": true\n}";

class VscodeConfigTest : public ::testing::Test {
 protected:
  std::string settings_path() const { return path_of(home.locations(), FileKind::ClaudeVscode); }
  void put(const std::string& text) const { testing::write_file(settings_path(), text); }
  Result<FileChange> plan(const ImportPlan& import = station_plan()) {
    return plan_vscode_settings(os, home.locations(), import);
  }

  TempHome home;
  FaultPlatform os{home.path()};
};

TEST_F(VscodeConfigTest, NoFileGivesObjectWithOnlyTheList) {
  const auto change = plan();
  ASSERT_TRUE(change) << change.error();
  EXPECT_EQ(change->kind, FileKind::ClaudeVscode);
  EXPECT_FALSE(change->before.has_value());
  EXPECT_EQ(change->after, kOnlyManagedEntries);
}

TEST_F(VscodeConfigTest, BlankFileCountsAsEmptyObjectAndStaysTheBeforeText) {
  put(" \r\n\t\n");
  const auto change = plan();
  ASSERT_TRUE(change) << change.error();
  EXPECT_EQ(change->before, " \r\n\t\n");
  EXPECT_EQ(change->after, kOnlyManagedEntries);
}

// The list is rebuilt as: the user's own entries in their order (extra members
// kept), then the three managed entries; everything outside the list's value
// keeps its bytes, comments and trailing commas included.
const std::string kEditedByUser = R"(// Personal settings
{
	"editor.fontSize": 14,
	/* terminal */
	"terminal.integrated.env.linux": {
		"FOO": "bar", // trailing comma below
	},
	"claudeCode.environmentVariables": [
		// my proxy
		{ "name": "HTTPS_PROXY", "value": "http://127.0.0.1:7890" },
		{ "name": "ANTHROPIC_MODEL", "value": "opus" },
		{ "name": "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "value": "0" },
		{ "value": "kept", "name": "anthropic_base_url", "note": "lower case" },
		{ "name": "AWS_PROFILE", "value": "work" },
		{ "name": "ANTHROPIC_AUTH_TOKEN", "value": "sk-test-old" },
	], // managed by Tarvox
	"files.eol": "\n", /* keep */
}
)";

const std::string kAfterImport = R"(// Personal settings
{
	"editor.fontSize": 14,
	/* terminal */
	"terminal.integrated.env.linux": {
		"FOO": "bar", // trailing comma below
	},
	"claudeCode.environmentVariables": [
		{
			"name": "HTTPS_PROXY",
			"value": "http://127.0.0.1:7890"
		},
		{
			"value": "kept",
			"name": "anthropic_base_url",
			"note": "lower case"
		},
		{
			"name": "ANTHROPIC_BASE_URL",
			"value": "https://relay.example.com"
		},
		{
			"name": "ANTHROPIC_AUTH_TOKEN",
			"value": "sk-test-vscode-0001"
		},
		{
			"name": "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC",
			"value": "1"
		}
	], // managed by Tarvox
	"files.eol": "\n", /* keep */
	"claudeCode.disableLoginPrompt": true,
}
)";

TEST_F(VscodeConfigTest, ReplacesOnlyTheListValueAndAddsTheLoginSwitch) {
  put(kEditedByUser);
  const auto change = plan();
  ASSERT_TRUE(change) << change.error();
  EXPECT_EQ(change->before, kEditedByUser);
  EXPECT_EQ(change->after, kAfterImport);
}

TEST_F(VscodeConfigTest, SecondImportGivesTheSameText) {
  put(kEditedByUser);
  const auto first = plan();
  ASSERT_TRUE(first) << first.error();
  put(first->after);
  const auto second = plan();
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->after, first->after);
}

// The nested object is a different setting: neither read nor changed. The
// flat property goes after everything the root held, in the file's own line
// breaks and trailing-comma habit.
TEST_F(VscodeConfigTest, NestedClaudeCodeObjectIsLeftAndFlatPropertyAppended) {
  const std::string before =
      "{\r\n"
      "  \"claudeCode\": {\r\n"
      "    \"environmentVariables\": [\r\n"
      "      { \"name\": \"ANTHROPIC_BASE_URL\", \"value\": \"https://n.example\" }\r\n"
      "    ]\r\n"
      "  },\r\n"
      "  \"claudeCode.useTerminal\": true, // terminal mode\r\n"
      "}\r\n";
  put(before);
  const auto change = plan();
  ASSERT_TRUE(change) << change.error();
  EXPECT_EQ(change->after,
            "{\r\n"
            "  \"claudeCode\": {\r\n"
            "    \"environmentVariables\": [\r\n"
            "      { \"name\": \"ANTHROPIC_BASE_URL\", \"value\": \"https://n.example\" }\r\n"
            "    ]\r\n"
            "  },\r\n"
            "  \"claudeCode.useTerminal\": true, // terminal mode\r\n"
            "  \"claudeCode.environmentVariables\": [\r\n"
            "    {\r\n"
            "      \"name\": \"ANTHROPIC_BASE_URL\",\r\n"
            "      \"value\": \"https://relay.example.com\"\r\n"
            "    },\r\n"
            "    {\r\n"
            "      \"name\": \"ANTHROPIC_AUTH_TOKEN\",\r\n"
            "      \"value\": \"sk-test-vscode-0001\"\r\n"
            "    },\r\n"
            "    {\r\n"
            "      \"name\": \"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC\",\r\n"
            "      \"value\": \"1\"\r\n"
            "    }\r\n"
            "  ],\r\n"
            "  \"claudeCode.disableLoginPrompt\": true,\r\n"
            "}\r\n");
}

struct LoginSwitchCase {
  const char* label;
  std::string before;  // "{LIST}" stands for kManagedList
  std::string after;
};

void PrintTo(const LoginSwitchCase& c, std::ostream* out) { *out << c.label; }

std::string with_list(std::string text) {
  if (const auto at = text.find("{LIST}"); at != std::string::npos) {
    text.replace(at, 6, kManagedList);
  }
  return text;
}

class VscodeLoginSwitchTest : public VscodeConfigTest,
                              public ::testing::WithParamInterface<LoginSwitchCase> {};

TEST_P(VscodeLoginSwitchTest, EndsTrueWithEverythingElseKept) {
  put(with_list(GetParam().before));
  const auto change = plan();
  ASSERT_TRUE(change) << change.error();
  EXPECT_EQ(change->after, with_list(GetParam().after));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VscodeLoginSwitchTest,
    ::testing::Values(
        LoginSwitchCase{"absent",
                        "{\n    \"claudeCode.environmentVariables\": {LIST}\n}",
                        "{\n    \"claudeCode.environmentVariables\": {LIST},\n"
                        "    \"claudeCode.disableLoginPrompt\": true\n}"},
        LoginSwitchCase{"false, in its place before the list",
                        "{\n    \"claudeCode.disableLoginPrompt\": false,\n"
                        "    \"claudeCode.environmentVariables\": {LIST}\n}",
                        "{\n    \"claudeCode.disableLoginPrompt\": true,\n"
                        "    \"claudeCode.environmentVariables\": {LIST}\n}"},
        LoginSwitchCase{"already true: not a byte changes",
                        "{\n    \"claudeCode.disableLoginPrompt\": true,\n"
                        "    \"claudeCode.environmentVariables\": {LIST}\n}",
                        "{\n    \"claudeCode.disableLoginPrompt\": true,\n"
                        "    \"claudeCode.environmentVariables\": {LIST}\n}"},
        LoginSwitchCase{"comments and trailing commas around it",
                        "// mine\n{\n    /* sign-in */ \"claudeCode.disableLoginPrompt\": "
                        "false, // off\n    \"claudeCode.environmentVariables\": {LIST}, "
                        "// list\n}\n",
                        "// mine\n{\n    /* sign-in */ \"claudeCode.disableLoginPrompt\": "
                        "true, // off\n    \"claudeCode.environmentVariables\": {LIST}, "
                        "// list\n}\n"},
        LoginSwitchCase{"a string value is replaced",
                        "{\n    \"claudeCode.disableLoginPrompt\": \"yes\",\n"
                        "    \"claudeCode.environmentVariables\": {LIST}\n}",
                        "{\n    \"claudeCode.disableLoginPrompt\": true,\n"
                        "    \"claudeCode.environmentVariables\": {LIST}\n}"},
        LoginSwitchCase{"an escaped spelling of the name is the same setting",
                        "{\n    \"claudeCode\\u002edisableLoginPrompt\": false,\n"
                        "    \"claudeCode.environmentVariables\": {LIST}\n}",
                        "{\n    \"claudeCode\\u002edisableLoginPrompt\": true,\n"
                        "    \"claudeCode.environmentVariables\": {LIST}\n}"},
        LoginSwitchCase{"a nested object is a different setting",
                        "{\n    \"claudeCode\": {\"disableLoginPrompt\": false},\n"
                        "    \"claudeCode.environmentVariables\": {LIST}\n}",
                        "{\n    \"claudeCode\": {\"disableLoginPrompt\": false},\n"
                        "    \"claudeCode.environmentVariables\": {LIST},\n"
                        "    \"claudeCode.disableLoginPrompt\": true\n}"}));

// A station entry that cannot be written as UTF-8 is the one way the editor
// itself can refuse.
TEST_F(VscodeConfigTest, UnwritableEntryStopsWithTheEditorMessage) {
  put("{}");
  ImportPlan broken = station_plan();
  broken.api_key = "sk-test-\xFF";
  const auto change = plan(broken);
  ASSERT_FALSE(change);
  EXPECT_EQ(change.error(), kEditFailed);
}

struct FailureCase {
  const char* label;
  std::string text;
  std::string message;  // "{path}" stands for the settings file's path
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.label; }

class VscodeConfigFailureTest : public VscodeConfigTest,
                                public ::testing::WithParamInterface<FailureCase> {};

TEST_P(VscodeConfigFailureTest, StopsWithTheMessage) {
  put(GetParam().text);
  const auto change = plan();
  ASSERT_FALSE(change) << GetParam().label;
  std::string expected = GetParam().message;
  if (const auto at = expected.find("{path}"); at != std::string::npos) {
    expected.replace(at, 6, settings_path());
  }
  EXPECT_EQ(change.error(), expected) << GetParam().label;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, VscodeConfigFailureTest,
    ::testing::Values(
        FailureCase{"unreadable", "{\"a\": \"\xFF\"}",
                    "无法读取 {path}，请检查文件权限与 UTF-8 编码。"},
        FailureCase{"only a comment", "// nothing yet\n", kNotJsonc},
        FailureCase{"byte-order mark", "\xEF\xBB\xBF{}", kNotJsonc},
        FailureCase{"two trailing commas", "{\"a\": 1,,}", kNotJsonc},
        FailureCase{"unquoted name", "{a: 1}", kNotJsonc},
        FailureCase{"text after the root", "{} {}", kNotJsonc},
        FailureCase{"root array", "[]", kRootNotObject},
        FailureCase{"root string", "\"settings\"", kRootNotObject},
        FailureCase{"list null", R"({"claudeCode.environmentVariables": null})", kNotAnArray},
        FailureCase{"list object", R"({"claudeCode.environmentVariables": {"name": "A"}})",
                    kNotAnArray},
        FailureCase{"element not an object",
                    R"({"claudeCode.environmentVariables": ["ANTHROPIC_BASE_URL"]})",
                    kInvalidEntry},
        FailureCase{"value a number",
                    R"({"claudeCode.environmentVariables": [{"name": "PORT", "value": 8080}]})",
                    kInvalidEntry},
        FailureCase{"value missing",
                    R"({"claudeCode.environmentVariables": [{"name": "PORT"}]})",
                    kInvalidEntry},
        FailureCase{"name null",
                    R"({"claudeCode.environmentVariables": [{"name": null, "value": "1"}]})",
                    kInvalidEntry},
        FailureCase{"bad element after a good one",
                    R"({"claudeCode.environmentVariables": [{"name": "A", "value": "1"}, {}]})",
                    kInvalidEntry},
        FailureCase{"duplicate list",
                    R"({"claudeCode.environmentVariables": [],)"
                    R"( "claudeCode.environmentVariables": []})",
                    kDuplicate},
        FailureCase{"duplicate under an escaped name, first not a list",
                    R"({"claudeCode.environmentVariables": 1,)"
                    R"( "claudeCode\u002eenvironmentVariables": []})",
                    kDuplicate},
        FailureCase{"duplicate login switch",
                    R"({"claudeCode.disableLoginPrompt": false,)"
                    R"( "claudeCode.disableLoginPrompt": true})",
                    kDuplicateLoginSwitch},
        FailureCase{"duplicate list and duplicate login switch",
                    R"({"claudeCode.disableLoginPrompt": true, "claudeCode.environmentVariables": [],)"
                    R"( "claudeCode.disableLoginPrompt": true, "claudeCode.environmentVariables": []})",
                    kDuplicate},
        FailureCase{"duplicate whose last value is not a list",
                    R"({"claudeCode.environmentVariables": [],)"
                    R"( "claudeCode.environmentVariables": "A=1"})",
                    kNotAnArray}));

}  // namespace
}  // namespace tarvox
