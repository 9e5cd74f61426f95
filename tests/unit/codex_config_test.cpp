// Codex's three files: the catalog, auth.json replaced as a whole, and
// config.toml patched in place. Texts that hold the fake key are compared
// whole, never printed in a message.

#include "adapters/codex_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/json_file_change.h"
#include "support/disk_fixtures.h"
#include "support/fault_platform.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

using testing::FaultPlatform;
using testing::Op;
using testing::TempHome;

constexpr const char* kActiveProfile =
    "Codex 当前启用了自定义 profile，请先切回默认配置后再导入，避免配置被覆盖。";
constexpr const char* kAuthNotJson = "原 auth.json 不是有效 JSON，导入已停止。";

const std::string kCatalog = "{\n  \"models\": []\n}";
const std::string kAuthAfter = "{\n  \"OPENAI_API_KEY\": \"sk-test-0123456789\"\n}";
const std::string kOldLogin =
    R"({"auth_mode": "chatgpt", "OPENAI_API_KEY": null, "tokens": {"id_token": "x", "refresh_token": "y"}})";

std::string replaced(std::string text, std::string_view placeholder, std::string_view value) {
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

std::vector<FileKind> kinds_of(const std::vector<FileChange>& changes) {
  std::vector<FileKind> kinds;
  for (const FileChange& change : changes) kinds.push_back(change.kind);
  return kinds;
}

class CodexChanges : public ::testing::Test {
 protected:
  CodexChanges() {
    plan.api_key = "sk-test-0123456789";
    plan.base_url = "https://relay.example";
    plan.default_model = "gpt-5.1";
    plan.selected_models = {"gpt-5.1", "o3"};
    plan.catalog = kCatalog;
    plan.client = Client::Codex;
  }

  std::string path(FileKind kind) const { return path_of(locations, kind); }
  void put(FileKind kind, const std::string& text) const { testing::write_file(path(kind), text); }
  // `{config}`, `{catalog}`, `{auth}` stand for the files' paths,
  // `{catalog_value}` for the catalog's path as a TOML string.
  std::string with_paths(std::string text) const {
    text = replaced(std::move(text), "{catalog_value}", catalog_value());
    text = replaced(std::move(text), "{config}", path(FileKind::CodexConfig));
    text = replaced(std::move(text), "{catalog}", path(FileKind::CodexCatalog));
    return replaced(std::move(text), "{auth}", path(FileKind::CodexAuth));
  }

  // A basic string, or where the path holds backslashes (Windows) a literal
  // one, which keeps them as they are.
  std::string catalog_value() const {
    const std::string catalog = path(FileKind::CodexCatalog);
    const char quote = catalog.find('\\') == std::string::npos ? '"' : '\'';
    return quote + catalog + quote;
  }

  Result<std::vector<FileChange>> run() { return plan_codex_changes(os, locations, plan); }

  // The message of a run that must fail.
  std::string failure() {
    const auto changes = run();
    if (changes) return "<no failure>";
    return changes.error();
  }

  TempHome home;
  FaultPlatform os;
  ConfigLocations locations = home.locations();
  ImportPlan plan;
};

TEST_F(CodexChanges, AbsentFilesGiveThreeNewFilesAndWriteNothing) {
  const auto changes = run();
  ASSERT_TRUE(changes.has_value()) << changes.error();
  ASSERT_EQ(kinds_of(*changes),
            (std::vector<FileKind>{FileKind::CodexCatalog, FileKind::CodexAuth, FileKind::CodexConfig}));
  for (const FileChange& change : *changes) EXPECT_EQ(change.before, std::nullopt);
  EXPECT_EQ((*changes)[0].after, kCatalog);
  EXPECT_TRUE((*changes)[1].after == kAuthAfter);
  EXPECT_EQ((*changes)[2].after, with_paths("model = \"gpt-5.1\"\n"
                                            "model_provider = \"tarvox-connect\"\n"
                                            "cli_auth_credentials_store = \"file\"\n"
                                            "web_search = \"disabled\"\n"
                                            "openai_base_url = \"https://relay.example/v1\"\n"
                                            "model_catalog_json = {catalog_value}\n"
                                            "\n"
                                            "[model_providers.tarvox-connect]\n"
                                            "name = \"Tarvox Connect\"\n"
                                            "base_url = \"https://relay.example/v1\"\n"
                                            "wire_api = \"responses\"\n"
                                            "requires_openai_auth = true\n"
                                            "supports_websockets = false\n"));
  EXPECT_EQ(os.count(Op::CreateDirectories), 0u);
  EXPECT_EQ(os.count(Op::CreateExclusive), 0u);
  EXPECT_EQ(os.count(Op::ReplaceFile), 0u);
  EXPECT_EQ(os.count(Op::SwapFile), 0u);
  EXPECT_FALSE(std::filesystem::exists(locations.codex_dir));
}

constexpr std::string_view kUserConfig = R"(# Codex settings, edited by hand
model = "gpt-4.1"   # old default
model_provider = "openai-proxy"
model_reasoning_effort = "high"
plan_mode_reasoning_effort = "medium"
approval_policy = "on-request"
base_url = "https://old.example"
wire_api = "chat"
experimental_bearer_token = "sk-test-old-bearer"

# the catalog lives here
model_catalog_json = "/old/models.json" # mine
openai_base_url = "https://old.example/v1"
review_model = "gpt-4.1-mini"

[agents]
# the cheap model for helpers
default_subagent_model = "gpt-4.1-mini"
default_subagent_reasoning_effort = "low"
max_threads = 4

[memories]
extract_model = "gpt-4.1-mini"
consolidation_model = "gpt-4.1"
enabled = true

[model_providers.openai-proxy]
name = "Proxy"
base_url = "https://proxy.example/v1"
wire_api = "chat"

# ours, from an earlier import
[model_providers.tarvox-connect]
name = "Old Name"
base_url = "https://old.example/v1"
wire_api = "responses"
requires_openai_auth = true
supports_websockets = true
http_headers = { "X-Extra" = "1" }

[profiles.fast]
model = "gpt-4.1-mini"
model_reasoning_effort = "low"

[profiles.deep]
model_provider = "openai-proxy"

[projects."/home/me/src/app"]
trust_level = "trusted"
)";

constexpr std::string_view kUserConfigPatched = R"(# Codex settings, edited by hand
model = "gpt-5.1"   # old default
model_provider = "tarvox-connect"
approval_policy = "on-request"

# the catalog lives here
model_catalog_json = {catalog_value} # mine
openai_base_url = "https://relay.example/v1"
cli_auth_credentials_store = "file"
web_search = "disabled"

[agents]
max_threads = 4

[memories]
enabled = true

[model_providers.openai-proxy]
name = "Proxy"
base_url = "https://proxy.example/v1"
wire_api = "chat"

# ours, from an earlier import
[model_providers.tarvox-connect]
name = "Tarvox Connect"
base_url = "https://relay.example/v1"
wire_api = "responses"
requires_openai_auth = true
supports_websockets = false

[profiles.fast]
model = "gpt-4.1-mini"
model_reasoning_effort = "low"

[profiles.deep]
model_provider = "openai-proxy"

[projects."/home/me/src/app"]
trust_level = "trusted"
)";

TEST_F(CodexChanges, ExistingFilesArePatchedOrReplaced) {
  put(FileKind::CodexConfig, std::string(kUserConfig));
  put(FileKind::CodexCatalog, "{\"models\": [\"old\"]}");
  put(FileKind::CodexAuth, kOldLogin);
  const auto changes = run();
  ASSERT_TRUE(changes.has_value()) << changes.error();
  ASSERT_EQ(kinds_of(*changes),
            (std::vector<FileKind>{FileKind::CodexCatalog, FileKind::CodexAuth, FileKind::CodexConfig}));
  EXPECT_EQ((*changes)[0].before, "{\"models\": [\"old\"]}");
  EXPECT_EQ((*changes)[0].after, kCatalog);
  EXPECT_TRUE((*changes)[1].before == kOldLogin);
  EXPECT_TRUE((*changes)[1].after == kAuthAfter);
  EXPECT_EQ((*changes)[2].before, kUserConfig);
  EXPECT_EQ((*changes)[2].after, with_paths(std::string(kUserConfigPatched)));
}

// Another station and model later: the same lines change, nothing moves.
TEST_F(CodexChanges, ASecondImportRewritesTheFirstInPlace) {
  const std::string first = with_paths(std::string(kUserConfigPatched));
  put(FileKind::CodexConfig, first);
  plan.base_url = "https://other.example";
  plan.default_model = "o3";
  const auto changes = run();
  ASSERT_TRUE(changes.has_value()) << changes.error();
  std::string expected = replaced(first, "https://relay.example", "https://other.example");
  expected = replaced(std::move(expected), "\"gpt-5.1\"", "\"o3\"");
  EXPECT_EQ(changes->at(2).after, expected);
}

TEST_F(CodexChanges, PlanWithoutCatalogLeavesNoCatalogSetting) {
  plan.catalog = std::nullopt;
  put(FileKind::CodexConfig, "model_catalog_json = \"/old/models.json\"\nmodel = \"a\"\n");
  const auto changes = run();
  ASSERT_TRUE(changes.has_value()) << changes.error();
  ASSERT_EQ(kinds_of(*changes), (std::vector<FileKind>{FileKind::CodexAuth, FileKind::CodexConfig}));
  EXPECT_EQ((*changes)[1].after,
            "model = \"gpt-5.1\"\n"
            "model_provider = \"tarvox-connect\"\n"
            "cli_auth_credentials_store = \"file\"\n"
            "web_search = \"disabled\"\n"
            "openai_base_url = \"https://relay.example/v1\"\n"
            "\n"
            "[model_providers.tarvox-connect]\n"
            "name = \"Tarvox Connect\"\n"
            "base_url = \"https://relay.example/v1\"\n"
            "wire_api = \"responses\"\n"
            "requires_openai_auth = true\n"
            "supports_websockets = false\n");
}

// ---- the profile check -------------------------------------------------------

struct ProfileCase {
  const char* name;
  std::string_view config;
  bool refused;
};

class ProfileTest : public CodexChanges, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(ProfileTest, OnlyANonBlankTopLevelProfileStopsTheImport) {
  put(FileKind::CodexConfig, std::string(GetParam().config));
  const auto changes = run();
  if (GetParam().refused) {
    ASSERT_FALSE(changes.has_value());
    EXPECT_EQ(changes.error(), kActiveProfile);
  } else {
    EXPECT_TRUE(changes.has_value()) << changes.error();
  }
}

INSTANTIATE_TEST_SUITE_P(
    CodexChanges, ProfileTest,
    ::testing::Values(ProfileCase{"named", "profile = \"work\"\n", true},
                      ProfileCase{"padded_name", "profile = \" \\twork \" # active\n", true},
                      ProfileCase{"literal_string", "profile = 'work'\n", true},
                      // Only ASCII white space is trimmed: an ideographic space is a name.
                      ProfileCase{"ideographic_space", "profile = \"\\u3000\"\n", true},
                      ProfileCase{"empty", "profile = \"\"\n", false},
                      ProfileCase{"blank", "profile = \" \\t \"\n", false},
                      ProfileCase{"line_breaks", "profile = \"\\r\\n\"\n", false},
                      ProfileCase{"blank_multi_line", "profile = '''\n   '''\n", false},
                      ProfileCase{"number", "profile = 1\n", false},
                      ProfileCase{"table", "[profile]\nname = \"work\"\n", false},
                      ProfileCase{"inside_another_table", "[tui]\nprofile = \"work\"\n", false},
                      ProfileCase{"profile_sections_only", "[profiles.work]\nmodel = \"x\"\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- auth.json -----------------------------------------------------------------

struct AuthCase {
  const char* name;
  std::string before;
  bool accepted;
};

class AuthTest : public CodexChanges, public ::testing::WithParamInterface<AuthCase> {};

TEST_P(AuthTest, AnyJsonValueIsReplacedAndAnythingElseStops) {
  put(FileKind::CodexAuth, GetParam().before);
  const auto changes = run();
  if (!GetParam().accepted) {
    ASSERT_FALSE(changes.has_value());
    EXPECT_EQ(changes.error(), kAuthNotJson);
    return;
  }
  ASSERT_TRUE(changes.has_value()) << changes.error();
  const FileChange& auth = changes->at(1);
  EXPECT_EQ(auth.kind, FileKind::CodexAuth);
  EXPECT_TRUE(auth.before == GetParam().before);
  EXPECT_TRUE(auth.after == kAuthAfter);
}

INSTANTIATE_TEST_SUITE_P(CodexChanges, AuthTest,
                         ::testing::Values(AuthCase{"empty", "", false},
                                           AuthCase{"blank", " \n\t", false},
                                           AuthCase{"truncated", "{\"OPENAI_API_KEY\": \"sk-test-", false},
                                           AuthCase{"byte_order_mark", "\xEF\xBB\xBF{}", false},
                                           AuthCase{"two_values", "{} {}", false},
                                           AuthCase{"array", "[1, 2]", true},
                                           AuthCase{"string", "\"x\"", true},
                                           AuthCase{"old_login", kOldLogin, true},
                                           AuthCase{"old_key", "{\"OPENAI_API_KEY\": \"sk-test-old\"}\n", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CodexChanges, KeyThatIsNotTextGivesNoCredentials) {
  plan.api_key = "sk-test-\xFF";
  EXPECT_EQ(failure(), "无法生成凭据文件。");
}

// ---- failures, in the order the checks run -----------------------------------

struct FailureCase {
  const char* name;
  std::string_view config;
  std::optional<std::string_view> auth;
  std::string_view message;  // with {config} for config.toml's path
};

class FailureTest : public CodexChanges, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, FirstFailingCheckNamesTheFault) {
  put(FileKind::CodexConfig, std::string(GetParam().config));
  if (GetParam().auth) put(FileKind::CodexAuth, std::string(*GetParam().auth));
  EXPECT_EQ(failure(), with_paths(std::string(GetParam().message)));
}

INSTANTIATE_TEST_SUITE_P(
    CodexChanges, FailureTest,
    ::testing::Values(
        FailureCase{"providers_not_a_table", "model_providers = \"x\"\n", std::nullopt,
                    "{config} 里的 model_providers 不是表，为避免覆盖你的配置，没有写入"},
        FailureCase{"removal_parent_not_a_table", "agents = [\"x\"]\n", std::nullopt,
                    "{config} 里的 agents 不是表，为避免覆盖你的配置，没有写入"},
        FailureCase{"syntax_error", "model = \"a\"\nname = 12x\n", std::nullopt,
                    "无法解析 {config}（第 2 行第 8 列）: invalid number"},
        FailureCase{"syntax_error_before_profile", "profile = \"w\"\nx = \n", std::nullopt,
                    "无法解析 {config}（第 2 行第 5 列）: expected a value"},
        FailureCase{"profile_before_auth", "profile = \"w\"\n", "", kActiveProfile},
        FailureCase{"wrong_type_before_auth", "model_providers = 1\n", "",
                    "{config} 里的 model_providers 不是表，为避免覆盖你的配置，没有写入"},
        FailureCase{"auth_after_a_good_config", "model = \"a\"\n", "{", kAuthNotJson}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- guarded reads -------------------------------------------------------------

enum class Fault { Unreadable, Link, NotUtf8 };

struct ReadCase {
  const char* name;
  FileKind kind;
  Fault fault;
  std::string_view message;  // with {config}, {catalog}, {auth}
};

class ReadTest : public CodexChanges, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTest, ReadFailureIsReturnedUnchanged) {
  const std::string target = path(GetParam().kind);
  switch (GetParam().fault) {
    case Fault::Unreadable:
      put(GetParam().kind, "{}");
      os.fail(Op::ReadFile, testing::path_is(target));
      break;
    case Fault::Link:
      put(GetParam().kind, "{}");
      std::filesystem::rename(testing::native_path(target), testing::native_path(target + ".real"));
      TARVOX_SYMLINK_OR_SKIP(target + ".real", target);
      break;
    case Fault::NotUtf8:
      put(GetParam().kind, "a = \"\xC3\x28\"\n");
      break;
  }
  EXPECT_EQ(failure(), with_paths(std::string(GetParam().message)));
}

INSTANTIATE_TEST_SUITE_P(
    CodexChanges, ReadTest,
    ::testing::Values(
        ReadCase{"config_unreadable", FileKind::CodexConfig, Fault::Unreadable,
                 "无法读取 {config}，请检查文件权限与 UTF-8 编码。"},
        ReadCase{"config_not_utf8", FileKind::CodexConfig, Fault::NotUtf8,
                 "无法读取 {config}，请检查文件权限与 UTF-8 编码。"},
        ReadCase{"config_is_a_link", FileKind::CodexConfig, Fault::Link, "{config} 是符号链接，首版不会修改它。"},
        ReadCase{"catalog_unreadable", FileKind::CodexCatalog, Fault::Unreadable,
                 "无法读取 {catalog}，请检查文件权限与 UTF-8 编码。"},
        ReadCase{"catalog_is_a_link", FileKind::CodexCatalog, Fault::Link,
                 "{catalog} 是符号链接，首版不会修改它。"},
        ReadCase{"auth_unreadable", FileKind::CodexAuth, Fault::Unreadable,
                 "无法读取 {auth}，请检查文件权限与 UTF-8 编码。"},
        ReadCase{"auth_is_a_link", FileKind::CodexAuth, Fault::Link, "{auth} 是符号链接，首版不会修改它。"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CodexChanges, CatalogPathThatIsNotTextCannotBeWrittenToConfig) {
  locations.codex_dir = home.at("caf\xFF/.codex");
  EXPECT_EQ(failure(), kConfigEncodingError);
}

}  // namespace
}  // namespace tarvox
