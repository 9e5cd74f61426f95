// The Codex model catalog: the built-in entry, the station's overlay, and the
// members the import always decides.

#include "adapters/codex_catalog.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvox {
namespace {

json::Value parsed(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.has_value()) << "fixture is not JSON";
  return value ? std::move(*value) : json::Value();
}

// The catalog's entry at `index`, null when the catalog cannot be built.
json::Value entry_of(const std::vector<std::string>& selected, std::string_view station, std::size_t index) {
  const auto text = build_codex_catalog(selected, parsed(station));
  EXPECT_TRUE(text.has_value()) << text.error();
  return text ? parsed(*text).at("models").at(index) : json::Value();
}

std::vector<std::string> member_names(const json::Value& object) {
  std::vector<std::string> names;
  for (const auto& member : object.items()) names.push_back(member.key());
  return names;
}

TEST(CodexCatalog, StationWithoutModelArrayGivesTemplateEntries) {
  const auto text = build_codex_catalog({"gpt-5.1", "o3"}, parsed(R"({"object": "list"})"));
  ASSERT_TRUE(text.has_value()) << text.error();
  EXPECT_EQ(*text, R"({
  "models": [
    {
      "slug": "gpt-5.1",
      "display_name": "gpt-5.1",
      "description": "gpt-5.1",
      "base_instructions": "You are Codex, a coding agent. You and the user share the same workspace and collaborate to achieve the user's goals.",
      "default_reasoning_level": null,
      "supported_reasoning_levels": [],
      "shell_type": "shell_command",
      "visibility": "list",
      "supported_in_api": true,
      "priority": 0,
      "supports_reasoning_summaries": false,
      "default_reasoning_summary": "none",
      "support_verbosity": false,
      "truncation_policy": {
        "mode": "bytes",
        "limit": 10000
      },
      "supports_parallel_tool_calls": false,
      "supports_image_detail_original": false,
      "context_window": 32768,
      "max_context_window": 32768,
      "effective_context_window_percent": 95,
      "experimental_supported_tools": [],
      "input_modalities": [
        "text"
      ],
      "supports_search_tool": false,
      "upgrade": null
    },
    {
      "slug": "o3",
      "display_name": "o3",
      "description": "o3",
      "base_instructions": "You are Codex, a coding agent. You and the user share the same workspace and collaborate to achieve the user's goals.",
      "default_reasoning_level": null,
      "supported_reasoning_levels": [],
      "shell_type": "shell_command",
      "visibility": "list",
      "supported_in_api": true,
      "priority": 1,
      "supports_reasoning_summaries": false,
      "default_reasoning_summary": "none",
      "support_verbosity": false,
      "truncation_policy": {
        "mode": "bytes",
        "limit": 10000
      },
      "supports_parallel_tool_calls": false,
      "supports_image_detail_original": false,
      "context_window": 32768,
      "max_context_window": 32768,
      "effective_context_window_percent": 95,
      "experimental_supported_tools": [],
      "input_modalities": [
        "text"
      ],
      "supports_search_tool": false,
      "upgrade": null
    }
  ]
})");
}

// ---- what the station's element changes ------------------------------------

struct OverlayCase {
  const char* name;
  std::string_view station;
  std::vector<std::string> selected;
  std::size_t entry;
  // Member name → its compact JSON text, "" when the entry lacks the member.
  std::vector<std::pair<std::string, std::string>> members;
};

class OverlayTest : public ::testing::TestWithParam<OverlayCase> {};

TEST_P(OverlayTest, EntryHoldsExpectedMembers) {
  const json::Value entry = entry_of(GetParam().selected, GetParam().station, GetParam().entry);
  for (const auto& [name, expected] : GetParam().members) {
    const std::string actual = entry.contains(name) ? *json::write_compact(entry.at(name)) : "";
    EXPECT_EQ(actual, expected) << "member " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    CodexCatalog, OverlayTest,
    ::testing::Values(
        OverlayCase{"common_list_format_is_appended_and_names_become_the_id",
                    R"({"object": "list", "data": [{"id": "m", "object": "model", "created": 1700000000,
                        "owned_by": "relay"}]})",
                    {"m"}, 0,
                    {{"context_window", "32768"}, {"max_context_window", "32768"}, {"display_name", "\"m\""},
                     {"description", "\"m\""}, {"id", "\"m\""}, {"object", "\"model\""},
                     {"created", "1700000000"}, {"owned_by", "\"relay\""}}},
        OverlayCase{"context_window_alone_sets_both_windows",
                    R"({"data": [{"id": "m", "context_window": 200000}]})", {"m"}, 0,
                    {{"context_window", "200000"}, {"max_context_window", "200000"}}},
        OverlayCase{"null_context_window_falls_back", R"({"data": [{"id": "m", "context_window": null}]})",
                    {"m"}, 0, {{"context_window", "32768"}, {"max_context_window", "32768"}}},
        OverlayCase{"both_windows_are_kept",
                    R"({"data": [{"id": "m", "context_window": 200000, "max_context_window": 400000}]})", {"m"},
                    0, {{"context_window", "200000"}, {"max_context_window", "400000"}}},
        OverlayCase{"null_max_window_follows_the_context_window",
                    R"({"data": [{"id": "m", "context_window": 100000, "max_context_window": null}]})", {"m"},
                    0, {{"context_window", "100000"}, {"max_context_window", "100000"}}},
        OverlayCase{"own_display_name_keeps_the_template_description",
                    R"({"data": [{"id": "m", "display_name": "Model M"}]})", {"m"}, 0,
                    {{"display_name", "\"Model M\""}, {"description", "\"native-responses-template\""}}},
        OverlayCase{"own_display_name_and_description_are_kept",
                    R"({"data": [{"id": "m", "display_name": "Model M", "description": "Fast"}]})", {"m"}, 0,
                    {{"display_name", "\"Model M\""}, {"description", "\"Fast\""}}},
        OverlayCase{"display_name_equal_to_the_template_counts_as_none",
                    R"({"data": [{"id": "m", "display_name": "native-responses-template", "description": "D"}]})",
                    {"m"}, 0, {{"display_name", "\"m\""}, {"description", "\"m\""}}},
        OverlayCase{"unmatched_model_in_an_existing_array_is_named_by_its_id",
                    R"({"data": [{"id": "other", "display_name": "Other"}]})", {"m"}, 0,
                    {{"display_name", "\"m\""}, {"description", "\"m\""}, {"id", ""}}},
        OverlayCase{"forced_members_win_over_the_station",
                    R"({"data": [{"slug": "m", "visibility": "hide", "priority": 7, "supported_in_api": false,
                        "upgrade": {"to": "n"}}]})",
                    {"a", "m"}, 1,
                    {{"slug", "\"m\""}, {"visibility", "\"list\""}, {"priority", "1"},
                     {"supported_in_api", "true"}, {"upgrade", "null"}}},
        OverlayCase{"station_values_are_taken_as_they_are",
                    R"({"data": [{"id": "m", "input_modalities": ["text", "image"], "default_reasoning_level": "low",
                        "supported_reasoning_levels": [{"effort": "low"}], "context_window": "big"}]})",
                    {"m"}, 0,
                    {{"input_modalities", R"(["text","image"])"}, {"default_reasoning_level", "\"low\""},
                     {"supported_reasoning_levels", R"([{"effort":"low"}])"}, {"context_window", "\"big\""},
                     {"max_context_window", "\"big\""}}},
        OverlayCase{"numeric_slug_hides_a_matching_id",
                    R"({"data": [{"slug": 5, "id": "m", "context_window": 1000}]})", {"m"}, 0,
                    {{"context_window", "32768"}, {"id", ""}}},
        OverlayCase{"slug_matches_before_id",
                    R"({"data": [{"slug": "m", "id": "other", "context_window": 1000}]})", {"m"}, 0,
                    {{"context_window", "1000"}, {"id", "\"other\""}, {"slug", "\"m\""}}},
        OverlayCase{"first_of_two_elements_wins",
                    R"({"data": [{"id": "m", "context_window": 1000}, {"id": "m", "context_window": 2000}]})",
                    {"m"}, 0, {{"context_window", "1000"}}},
        OverlayCase{"elements_that_are_not_objects_are_skipped",
                    R"({"data": ["m", 5, null, {"id": "m", "context_window": 1000}]})", {"m"}, 0,
                    {{"context_window", "1000"}}},
        OverlayCase{"models_array_comes_before_data",
                    R"({"data": [{"id": "m", "context_window": 1000}],
                        "models": [{"slug": "m", "context_window": 2000}]})",
                    {"m"}, 0, {{"context_window", "2000"}}},
        OverlayCase{"models_of_another_type_does_not_fall_back_to_data",
                    R"({"models": {"m": {}}, "data": [{"id": "m", "context_window": 1000}]})", {"m"}, 0,
                    {{"context_window", "32768"}}},
        OverlayCase{"document_that_is_no_object_has_no_models",
                    R"([{"id": "m", "context_window": 1000}])", {"m"}, 0, {{"context_window", "32768"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- where members go -------------------------------------------------------

const std::vector<std::string> kTemplateMembers = {
    "slug",
    "display_name",
    "description",
    "base_instructions",
    "default_reasoning_level",
    "supported_reasoning_levels",
    "shell_type",
    "visibility",
    "supported_in_api",
    "priority",
    "supports_reasoning_summaries",
    "default_reasoning_summary",
    "support_verbosity",
    "truncation_policy",
    "supports_parallel_tool_calls",
    "supports_image_detail_original",
    "context_window",
    "max_context_window",
    "effective_context_window_percent",
    "experimental_supported_tools",
    "input_modalities",
    "supports_search_tool"};

std::vector<std::string> template_members_then(std::vector<std::string> appended) {
  std::vector<std::string> names = kTemplateMembers;
  names.insert(names.end(), appended.begin(), appended.end());
  return names;
}

TEST(CodexCatalog, StationMembersReplaceInPlaceOrAppendInTheirOrder) {
  EXPECT_EQ(member_names(entry_of({"m"}, R"({"data": [{"id": "m", "object": "model", "created": 1,
                                         "owned_by": "relay"}]})",
                                  0)),
            template_members_then({"id", "object", "created", "owned_by", "upgrade"}));
  EXPECT_EQ(member_names(entry_of({"m"}, R"({"data": [{"id": "m", "upgrade": {"to": "n"}, "priority": 3,
                                         "description": "d", "extra": true}]})",
                                  0)),
            template_members_then({"id", "upgrade", "extra"}));
}

TEST(CodexCatalog, IdThatIsNotTextCannotBeWritten) {
  const auto text = build_codex_catalog({"m", "bad\xFF"}, parsed("{}"));
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error(), "无法生成模型目录。");
}

}  // namespace
}  // namespace tarvox
