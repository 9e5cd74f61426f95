// The TOML patcher: what a plan changes, and that it changes nothing else.

#include "formats/toml/toml_patch.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "formats/toml/toml.h"

namespace tarvox::toml {
namespace {

const std::string kPath = "/home/me/.codex/config.toml";

std::string patched(const PatchPlan& plan, std::optional<std::string_view> text) {
  const auto result = apply_toml_patch(plan, kPath, text);
  if (!result) return "error: " + result.error().message();
  return *result;
}

PatchPlan removing(std::vector<KeyPath> removals) {
  PatchPlan plan;
  plan.removals = std::move(removals);
  return plan;
}

// The item by reference: g++ 12 at -O3 warns of uninitialised storage when a
// by-value variant is moved on here.
PatchPlan setting(KeyPath path, const PlanItem& item) {
  PatchPlan plan;
  plan.assignments.push_back(SetOperation{std::move(path), item});
  return plan;
}

// This test's own plan, no client's (each client's plan is tested with its
// adapter): it removes keys at the top, in a table and under a parent that may
// be missing, removes and sets one key, sets a key that exists and new ones
// at the top and in a table, and writes a whole table among its siblings.
PatchPlan sample_plan(const std::string& endpoint, const std::string& model, const std::string& file) {
  PatchPlan plan;
  plan.removals = {{"agents", "default_subagent_model"},
                   {"memories", "extract_model"},
                   {"model_reasoning_effort"},
                   {"review_model"},
                   {"model_catalog_json"}};
  const PlanTable provider{{{"name", "Sample"}, {"base_url", endpoint}, {"retries", 3}, {"verify", true}}};
  plan.assignments = {{{"model"}, PlanValue(model)},
                      {{"model_provider"}, PlanValue("sample")},
                      {{"desktop", "font_size"}, PlanValue(13)},
                      {{"model_providers", "sample"}, provider},
                      {{"sample_endpoint"}, PlanValue(endpoint)},
                      {{"model_catalog_json"}, PlanValue(file)}};
  return plan;
}

const PatchPlan kSamplePlan = sample_plan("https://relay.example/v1", "gpt-5.1", R"(C:\Users\me\.codex\models.json)");

// ---- one plan step at a time ---------------------------------------------

struct EditCase {
  const char* name;
  PatchPlan plan;
  std::optional<std::string_view> input;
  std::string_view output;
};

class EditTest : public testing::TestWithParam<EditCase> {};

TEST_P(EditTest, ChangesOnlyWhatThePlanNames) {
  EXPECT_EQ(patched(GetParam().plan, GetParam().input), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    TomlPatch, EditTest,
    testing::Values(
        EditCase{"absent_file_gets_top_level_keys_then_tables", kSamplePlan, std::nullopt,
                 "model = \"gpt-5.1\"\n"
                 "model_provider = \"sample\"\n"
                 "sample_endpoint = \"https://relay.example/v1\"\n"
                 "model_catalog_json = 'C:\\Users\\me\\.codex\\models.json'\n"
                 "\n"
                 "[desktop]\n"
                 "font_size = 13\n"
                 "\n"
                 "[model_providers.sample]\n"
                 "name = \"Sample\"\n"
                 "base_url = \"https://relay.example/v1\"\n"
                 "retries = 3\n"
                 "verify = true\n"},
        EditCase{"new_value_keeps_spacing_and_trailing_comment", setting({"model"}, "new"),
                 "model =   \"old\"    # chosen by hand\nother = 1\n",
                 "model =   \"new\"    # chosen by hand\nother = 1\n"},
        EditCase{"comment_above_a_removed_key_goes_with_it", removing({{"review_model"}}),
                 "# the model\nmodel = \"a\"\n# reviews\nreview_model = \"b\"\n# after\nx = 1\n",
                 "# the model\nmodel = \"a\"\n# after\nx = 1\n"},
        EditCase{"unrelated_comment_separated_by_a_blank_line_stays", removing({{"review_model"}}),
                 "model = \"a\"\n# about everything below\n\n# reviews\nreview_model = \"b\"\nx = 1\n",
                 "model = \"a\"\n# about everything below\n\nx = 1\n"},
        EditCase{"blank_line_before_a_removed_group_is_not_doubled", removing({{"review_model"}}),
                 "model = \"a\"\n\n# reviews\nreview_model = \"b\"\n\n[tui]\nx = 1\n",
                 "model = \"a\"\n\n[tui]\nx = 1\n"},
        EditCase{"removing_the_only_key_leaves_an_empty_table", removing({{"agents", "default_subagent_model"}}),
                 "model = \"a\"\n\n[agents]\ndefault_subagent_model = \"m\"\n\n[tui]\nx = 1\n",
                 "model = \"a\"\n\n[agents]\n\n[tui]\nx = 1\n"},
        EditCase{"dotted_table_left_empty_gets_a_header", removing({{"agents", "default_subagent_model"}}),
                 "model = \"a\"\nagents.default_subagent_model = \"m\"\n\n[tui]\nx = 1\n",
                 "model = \"a\"\n\n[agents]\n\n[tui]\nx = 1\n"},
        EditCase{"table_under_a_dotted_parent_left_empty_gets_a_header", removing({{"a", "b", "c"}}),
                 "a.b.c = 1\n[z]\n", "[a.b]\n[z]\n"},
        EditCase{"implicit_table_left_empty_takes_the_removed_headers_place", removing({{"a", "b"}}),
                 "[x]\nk = 1\n[a.b]\ny = 1\n[z]\n", "[x]\nk = 1\n\n[a]\n[z]\n"},
        EditCase{"dotted_table_left_empty_in_an_inline_table_stays_inline", removing({{"x", "y", "a"}}),
                 "x = { c = 2, y.a.b = 1, y.a.d = 3 }\n", "x = { c = 2, y = {} }\n"},
        EditCase{"removing_under_a_missing_parent_changes_nothing",
                 removing({{"memories", "extract_model"}, {"nope"}}), "a = 1 # c\n\n[b]\n", "a = 1 # c\n\n[b]\n"},
        EditCase{"removed_and_set_key_keeps_its_place",
                 [] {
                   PatchPlan plan = setting({"openai_base_url"}, "https://new/v1");
                   plan.removals = {{"openai_base_url"}, {"base_url"}};
                   return plan;
                 }(),
                 "base_url = \"x\"\nopenai_base_url = \"https://old/v1\"\nmodel = \"m\"\n",
                 "openai_base_url = \"https://new/v1\"\nmodel = \"m\"\n"},
        EditCase{"table_replacing_a_section_keeps_its_place_and_comments",
                 setting({"model_providers", "tarvox-connect"}, PlanTable{{{"name", "T"}, {"base_url", "u"}}}),
                 "[model_providers.tarvox-connect] # ours\nname = \"Old\"\nextra = 1\n\n"
                 "# user's own provider\n[model_providers.mine]\nname = \"Mine\"\n",
                 "[model_providers.tarvox-connect] # ours\nname = \"T\"\nbase_url = \"u\"\n\n"
                 "# user's own provider\n[model_providers.mine]\nname = \"Mine\"\n"},
        EditCase{"new_table_joins_its_siblings", setting({"model_providers", "b"}, PlanTable{{{"name", "B"}}}),
                 "[model_providers.a]\nname = \"A\"\n\n[projects.\"/x\"]\ntrust_level = \"trusted\"\n",
                 "[model_providers.a]\nname = \"A\"\n\n[model_providers.b]\nname = \"B\"\n\n"
                 "[projects.\"/x\"]\ntrust_level = \"trusted\"\n"},
        EditCase{"first_top_level_key_goes_below_the_opening_comments", setting({"model"}, "m"),
                 "# My Codex settings\n\n# trusted folders\n[projects.\"/x\"]\ntrust_level = \"trusted\"\n",
                 "# My Codex settings\nmodel = \"m\"\n\n# trusted folders\n[projects.\"/x\"]\n"
                 "trust_level = \"trusted\"\n"},
        EditCase{"first_key_of_a_comment_only_file_goes_below_it", setting({"model"}, "m"), "# nothing yet",
                 "# nothing yet\nmodel = \"m\"\n"},
        EditCase{"text_left_by_a_removed_first_key_stays_above_the_next",
                 [] {
                   PatchPlan plan = setting({"model"}, "m");
                   plan.removals = {{"review_model"}};
                   return plan;
                 }(),
                 "# top\n\n# reviews\nreview_model = \"r\"\n[tui]\n", "# top\n\nmodel = \"m\"\n[tui]\n"},
        EditCase{"new_top_level_keys_go_before_the_first_header", setting({"web_search"}, "disabled"),
                 "model = \"m\" # mine\n\n# Sections\n[tui]\nx = 1\n",
                 "model = \"m\" # mine\nweb_search = \"disabled\"\n\n# Sections\n[tui]\nx = 1\n"},
        EditCase{"dotted_key_table_is_walked",
                 [] {
                   PatchPlan plan = setting({"agents", "y"}, 2);
                   plan.removals = {{"agents", "x"}};
                   return plan;
                 }(),
                 "agents.x = 1\nagents . z = 3 # z\nname = \"n\"\n",
                 "agents . z = 3 # z\nname = \"n\"\nagents.y = 2\n"},
        EditCase{"inline_table_is_walked", setting({"env", "B"}, "2"), "env = { A = \"1\" } # vars\n",
                 "env = { A = \"1\", B = \"2\" } # vars\n"},
        EditCase{"removal_inside_an_inline_table", removing({{"env", "A"}}), "env = { A = \"1\", B = \"2\" }\n",
                 "env = { B = \"2\" }\n"},
        EditCase{"value_replaced_by_a_table_takes_default_layout",
                 setting({"desktop"}, PlanTable{{{"theme", "dark"}}}), "desktop = \"old\"\nmodel = \"m\"\n",
                 "model = \"m\"\n\n[desktop]\ntheme = \"dark\"\n"},
        EditCase{"crlf_file_gets_crlf_lines", setting({"model_providers", "p"}, PlanTable{{{"a", 1}}}),
                 "model = \"m\"\r\n", "model = \"m\"\r\n\r\n[model_providers.p]\r\na = 1\r\n"},
        EditCase{"file_without_final_newline", setting({"b"}, std::vector<std::string>{"x", "y\"z"}), "a = 1",
                 "a = 1\nb = [\"x\", \"y\\\"z\"]\n"},
        EditCase{"byte_order_mark_is_kept", setting({"a"}, 1), "\xEF\xBB\xBF", "\xEF\xBB\xBF" "a = 1\n"},
        EditCase{"new_key_in_a_table_known_only_from_deeper_headers", setting({"a", "k"}, true),
                 "[a.b]\nx = 1\n", "[a]\nk = true\n[a.b]\nx = 1\n"},
        EditCase{"quoted_keys_are_matched_by_their_value", setting({"plugins", "github@openai", "enabled"}, false),
                 "[plugins.\"github@openai\"]\nenabled = true\n",
                 "[plugins.\"github@openai\"]\nenabled = false\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- errors ---------------------------------------------------------------

struct FailureCase {
  const char* name;
  PatchPlan plan;
  std::string_view input;
  std::string_view message;
};

class FailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(FailureTest, NamesTheFault) { EXPECT_EQ(patched(GetParam().plan, GetParam().input), GetParam().message); }

INSTANTIATE_TEST_SUITE_P(
    TomlPatch, FailureTest,
    testing::Values(
        FailureCase{"string_on_the_way", kSamplePlan, "model_providers = \"x\"\n",
                    "error: /home/me/.codex/config.toml 里的 model_providers 不是表，为避免覆盖你的配置，没有写入"},
        FailureCase{"string_on_a_removal_path", kSamplePlan, "agents = \"x\"\n",
                    "error: /home/me/.codex/config.toml 里的 agents 不是表，为避免覆盖你的配置，没有写入"},
        FailureCase{"array_of_tables_on_the_way", kSamplePlan, "[[model_providers]]\nname = \"x\"\n",
                    "error: /home/me/.codex/config.toml 里的 model_providers 不是表，为避免覆盖你的配置，没有写入"},
        FailureCase{"deeper_key_named_in_full", setting({"a", "b", "c"}, 1), "[a]\nb = [1]\n",
                    "error: /home/me/.codex/config.toml 里的 a.b 不是表，为避免覆盖你的配置，没有写入"},
        FailureCase{"syntax_error_located_at_its_start", kSamplePlan, "model = \"a\"\nname = 12x\n",
                    "error: 无法解析 /home/me/.codex/config.toml（第 2 行第 8 列）: invalid number"},
        FailureCase{"duplicate_key_located_at_the_second_key", kSamplePlan, "a = 1\n  \"a\" = 2\n",
                    "error: 无法解析 /home/me/.codex/config.toml（第 2 行第 3 列）: duplicate key"},
        FailureCase{"columns_count_characters", kSamplePlan, "\"名前\" = \"x\" x\n",
                    "error: 无法解析 /home/me/.codex/config.toml（第 1 行第 12 列）: expected end of line"},
        FailureCase{"not_utf8", kSamplePlan, "a = 1\nb = \"\xC3\x28\"\n",
                    "error: 无法解析 /home/me/.codex/config.toml（第 2 行第 6 列）: 不是 UTF-8 文本"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PatchError, MessagesName) {
  using patch::PatchError;
  EXPECT_EQ((PatchError{patch::WrongType{"/c.json", {}, "对象"}}.message()),
            "/c.json 里的 <root> 不是对象，为避免覆盖你的配置，没有写入");
  EXPECT_EQ((PatchError{patch::WrongType{"/c.json", {"env", "ANTHROPIC_BASE_URL"}, "对象"}}.message()),
            "/c.json 里的 env.ANTHROPIC_BASE_URL 不是对象，为避免覆盖你的配置，没有写入");
  EXPECT_EQ((PatchError{patch::WriteFailure{"/c.json", "disk full"}}.message()), "IO 错误: /c.json: disk full");
  EXPECT_EQ((PatchError{patch::ParseFailure{"/c.json", 3, 7, "bad"}}.message()),
            "无法解析 /c.json（第 3 行第 7 列）: bad");
}

TEST(TomlPatch, ProfileIsReadBeforePatching) {
  const auto document = parse_toml("profile = \"  work \" # active\n[profiles.work]\nmodel = \"x\"\n", kPath);
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(find_string(*document, {"profile"}), "  work ");
  EXPECT_EQ(find_string(*document, {"profiles", "work", "model"}), "x");
  EXPECT_EQ(find_string(*document, {"profiles"}), std::nullopt);
  EXPECT_EQ(find_string(*parse_toml(std::nullopt, kPath), {"profile"}), std::nullopt);
}

// ---- a realistic configuration ---------------------------------------------

constexpr std::string_view kHandWrittenConfig = R"(# Codex configuration
model = "gpt-5-codex"   # the default model
model_reasoning_effort = "high"
approval_policy = "on-request"

# Where the catalog lives
model_catalog_json = "/old/models.json"
review_model = "gpt-5"

[desktop]
theme = "dark"
notifications = true

[agents]
# subagents use the cheaper model
default_subagent_model = "gpt-5-mini"
max_threads = 4

[mcp_servers.docs]
command = "npx"
args = [
  "-y",
  "@acme/docs-mcp", # pinned by hand
]
env = { DOCS_TOKEN = "abc" }

[mcp_servers.files]
command = 'files-mcp'

[model_providers.openai-proxy]
name = "Proxy"
base_url = "https://proxy.example/v1"

[projects."/home/me/src/app"]
trust_level = "trusted"

[projects.'C:\Users\me\repo']
trust_level = "untrusted"

[plugins."github@openai"]
enabled = true

# end of file
)";

constexpr std::string_view kHandWrittenConfigPatched = R"(# Codex configuration
model = "gpt-5.1"   # the default model
approval_policy = "on-request"

# Where the catalog lives
model_catalog_json = 'C:\Users\me\.codex\models.json'
model_provider = "sample"
sample_endpoint = "https://relay.example/v1"

[desktop]
theme = "dark"
notifications = true
font_size = 13

[agents]
max_threads = 4

[mcp_servers.docs]
command = "npx"
args = [
  "-y",
  "@acme/docs-mcp", # pinned by hand
]
env = { DOCS_TOKEN = "abc" }

[mcp_servers.files]
command = 'files-mcp'

[model_providers.openai-proxy]
name = "Proxy"
base_url = "https://proxy.example/v1"

[model_providers.sample]
name = "Sample"
base_url = "https://relay.example/v1"
retries = 3
verify = true

[projects."/home/me/src/app"]
trust_level = "trusted"

[projects.'C:\Users\me\repo']
trust_level = "untrusted"

[plugins."github@openai"]
enabled = true

# end of file
)";

TEST(TomlPatch, PlanChangesOnlyItsKeys) {
  EXPECT_EQ(patched(kSamplePlan, kHandWrittenConfig), kHandWrittenConfigPatched);
}

TEST(TomlPatch, SecondRunRewritesItsValuesInPlace) {
  const std::string second =
      patched(sample_plan("https://other.example/v1", "o3", "/m.json"), kHandWrittenConfigPatched);
  std::string expected(kHandWrittenConfigPatched);
  for (const auto& [from, to] :
       std::vector<std::pair<std::string, std::string>>{{"gpt-5.1", "o3"},
                                                        {"https://relay.example", "https://other.example"},
                                                        {"https://relay.example", "https://other.example"},
                                                        {R"('C:\Users\me\.codex\models.json')", "\"/m.json\""}}) {
    expected.replace(expected.find(from), from.size(), to);
  }
  EXPECT_EQ(second, expected);
}

TEST(TomlPatch, UneditedDocumentWritesBackExactly) {
  for (const std::string_view text :
       {kHandWrittenConfig, std::string_view("a=1\r\n[b] \r\n  c . d = [ 1 ,2, ] # x\r\n\r\n# end"),
        std::string_view("x = { a.b = 1, c = 2, a.d = 3 }\ny.p = 1\nz = 2\ny.q = 3\n")}) {
    const auto document = parse(text);
    ASSERT_TRUE(document.has_value()) << document.error().description;
    EXPECT_EQ(write(*document), text);
  }
}

// ---- robustness -----------------------------------------------------------

TEST(TomlRobustness, DeepNestingIsRefusedCleanly) {
  constexpr std::size_t kDepth = 100000;
  std::string inline_tables = "a = ";
  for (std::size_t i = 0; i < kDepth; ++i) inline_tables += "{ b = ";
  inline_tables += "1" + std::string(kDepth, '}');
  for (const std::string& text : {"a = " + std::string(kDepth, '[') + std::string(kDepth, ']'), inline_tables,
                                  std::string(kDepth, '[')}) {
    const auto document = parse(text);
    ASSERT_FALSE(document.has_value());
  }
  const auto deepest_allowed = parse("a = " + std::string(kMaxDepth - 1, '[') + std::string(kMaxDepth - 1, ']'));
  EXPECT_TRUE(deepest_allowed.has_value());
}

TEST(TomlRobustness, LongKeysAreRefusedCleanly) {
  std::string dotted = "a";
  for (int i = 0; i < 100000; ++i) dotted += ".a";
  EXPECT_FALSE(parse(dotted + " = 1\n").has_value());
  EXPECT_FALSE(parse("[" + dotted + "]\n").has_value());
}

TEST(TomlRobustness, EightMebibyteLinesAreRead) {
  constexpr std::size_t kSize = 8 * 1024 * 1024;
  std::string array = "list = [";
  while (array.size() < kSize) array += "\"item\", 12, ";
  array += "true]";
  for (const std::string& text : {"note = \"" + std::string(kSize, 'x') + "\" # " + std::string(1000, 'y'), array}) {
    const auto result = apply_toml_patch(setting({"model"}, "m"), kPath, text);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, text + "\nmodel = \"m\"\n");
  }
}

TEST(TomlRobustness, EveryTruncationIsRefusedOrWrittenBackExactly) {
  for (std::size_t length = 0; length <= kHandWrittenConfig.size(); ++length) {
    const std::string_view prefix = kHandWrittenConfig.substr(0, length);
    const auto document = parse(prefix);
    if (document) {
      EXPECT_EQ(write(*document), prefix) << "truncated at " << length;
      EXPECT_TRUE(apply_toml_patch(kSamplePlan, kPath, prefix).has_value()) << "truncated at " << length;
    }
  }
}

}  // namespace
}  // namespace tarvox::toml
