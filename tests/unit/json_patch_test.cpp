/*
 * Compares the complete text that apply_json_patch returns with expected strings, so a change in
 * member order, indentation, line endings or message wording fails a test. Small builders assemble
 * a PatchPlan from removal rules and values to set, and patched() runs the plan and folds success
 * or error into one string. Single tests cover which members go, stay and move. Two parameterised
 * suites then hold the plan simple and vary the input's layout, or pair a plan with an input that
 * must be refused.
 */
#include "formats/json_patch/json_patch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarvox::json_patch {
namespace {

// The text to patch is passed separately from this path; the failure cases expect to find the path
// quoted in their messages.
constexpr std::string_view kPath = "/home/u/.claude/settings.json";

// An absent file is std::nullopt, which is distinct from a text that is present but blank. The
// "error: " prefix keeps a refusal from comparing equal to a document.
std::string patched(const PatchPlan& plan, std::optional<std::string_view> text) {
  auto result = apply_json_patch(plan, kPath, text);
  if (!result) return "error: " + result.error().message();
  return *result;
}

PatchPlan set_model_plan() {
  PatchPlan plan;
  plan.sets.push_back(SetValue{.target = {"model"}, .value = "m1"});
  return plan;
}

// The shape of the Claude Code edit in small: clear routing keys at the root
// and in env, then set some of those same keys.
PatchPlan routing_plan() {
  PatchPlan plan;
  // An empty object_path addresses the root. The rule sees the member names of that one object, so
  // names inside "env" need the second removal below.
  plan.removals.push_back(RemoveMatching{
      .object_path = {},
      .rule = [](std::string_view key) { return key == "apiKeyHelper" || key == "model" || key == "picker"; }});
  plan.removals.push_back(RemoveMatching{
      .object_path = {"env"},
      .rule = [](std::string_view key) { return key.starts_with("ANTHROPIC_"); }});
  // "model" and "picker" are also matched by the root rule, and the base URL by the "env" rule.
  // The tests below rely on this overlap: a key that is both removed and set must keep its old
  // position.
  plan.sets.push_back(SetValue{.target = {"model"}, .value = "m1"});
  // The double braces build an object with one member, {"replace": true}, as the expected outputs
  // show.
  plan.sets.push_back(SetValue{.target = {"picker"}, .value = {{"replace", true}}});
  plan.sets.push_back(SetValue{.target = {"env", "ANTHROPIC_BASE_URL"}, .value = "https://relay.example"});
  return plan;
}

// With no text there is nothing to remove, so the order comes from the sets alone: "model",
// "picker", then "env", which is created to hold its member. The result has no final line break.
TEST(JsonPatch, AbsentFileBecomesTwoSpaceObjectInSetOrder) {
  EXPECT_EQ(patched(routing_plan(), std::nullopt),
            "{\n"
            "  \"model\": \"m1\",\n"
            "  \"picker\": {\n"
            "    \"replace\": true\n"
            "  },\n"
            "  \"env\": {\n"
            "    \"ANTHROPIC_BASE_URL\": \"https://relay.example\"\n"
            "  }\n"
            "}");
}

// "apiKeyHelper" and ANTHROPIC_API_KEY match a rule and are not set, so they go. "model", "picker"
// and ANTHROPIC_BASE_URL match too but are set again, so they change value where they stand.
// "picker" is replaced whole rather than merged: its old member "old" does not survive.
TEST(JsonPatch, RemovesMatchingKeysButKeepsAssignedOnesInPlace) {
  const std::string input = R"({
  "apiKeyHelper": "/bin/key",
  "permissions": {"allow": ["Bash"]},
  "model": "old",
  "picker": {"old": 1, "replace": false},
  "env": {"ANTHROPIC_API_KEY": "sk-test-old", "PATH": "/bin", "ANTHROPIC_BASE_URL": "https://old", "NODE_OPTIONS": ""}
})";
  EXPECT_EQ(patched(routing_plan(), input), R"({
  "permissions": {
    "allow": [
      "Bash"
    ]
  },
  "model": "m1",
  "picker": {
    "replace": true
  },
  "env": {
    "PATH": "/bin",
    "ANTHROPIC_BASE_URL": "https://relay.example",
    "NODE_OPTIONS": ""
  }
})");
}

TEST(JsonPatch, RemovingUnderAMissingPathDoesNothing) {
  PatchPlan plan = set_model_plan();
  // The rule accepts any name, so "a" survives purely because the path leads nowhere. The output
  // has no "env" either, which shows that a removal does not create the objects on its path.
  plan.removals.push_back(RemoveMatching{.object_path = {"env", "deeper"},
                                         .rule = [](std::string_view) { return true; }});
  EXPECT_EQ(patched(plan, R"({"a": 1})"), "{\n  \"a\": 1,\n  \"model\": \"m1\"\n}");
}

// Every other member of a large object goes, the assigned one among them
// stays in its place, and what is left keeps its order.
TEST(JsonPatch, RemovingManyMembersKeepsTheRestInOrder) {
  constexpr int kMembers = 1000;
  const auto member = [](int i, std::string_view value) {
    return "  \"k" + std::to_string(i) + "\": " + std::string(value);
  };
  // Both texts are built with two-space indentation and "\n", so the rewritten layout matches the
  // expected text byte for byte.
  std::string input = "{\n";
  std::string expected = "{\n";
  for (int i = 0; i < kMembers; ++i) {
    input += member(i, std::to_string(i)) + (i + 1 < kMembers ? ",\n" : "\n");
    if (i % 2 == 0) expected += member(i, std::to_string(i)) + ",\n";
    // 501 is odd, so the rule matches k501 and the line above skips it; it appears between k500
    // and k502 because the plan also sets it.
    if (i == 501) expected += member(i, "\"kept\"") + ",\n";
  }
  // The last member added is k998, which ends in ",\n". Position size - 2 is that comma, and
  // replacing one character with nothing leaves the line break.
  expected.replace(expected.size() - 2, 1, "");
  PatchPlan plan;
  // The parity of the last digit is the parity of the whole number: k501 ends in 1 and matches,
  // k998 ends in 8 and does not. back() needs a non-empty name, which the generated keys
  // guarantee.
  plan.removals.push_back(RemoveMatching{
      .object_path = {}, .rule = [](std::string_view key) { return (key.back() - '0') % 2 == 1; }});
  plan.sets.push_back(SetValue{.target = {"k501"}, .value = "kept"});
  EXPECT_EQ(patched(plan, input + "}\n"), expected + "}\n");
}

// Every case sets "model" to "m1"; what varies is the text around it.
struct StyleCase {
  // Used as the test's name suffix, so it must be unique within the suite and hold just letters,
  // digits and underscores.
  const char* name;
  std::string_view input;
  std::string_view output;
};

class StyleTest : public testing::TestWithParam<StyleCase> {};

TEST_P(StyleTest, WritesInTheInputsStyle) {
  EXPECT_EQ(patched(set_model_plan(), GetParam().input), GetParam().output);
}

// The indent comes from the first usable indented line after the first line, with two spaces as
// the fallback. In "blank_and_mixed_lines_passed" the empty line and the space-plus-tab line are
// skipped, and the three spaces before "b" become the unit. Line endings, a final line break and a
// byte order mark carry over, but blank input counts as absent and loses its line breaks. Values
// are rewritten: 18446744073709551616 is one above the unsigned 64-bit maximum and becomes a
// double.
INSTANTIATE_TEST_SUITE_P(
    JsonPatch, StyleTest,
    testing::Values(
        StyleCase{"whitespace_only", " \n\t\r\n", "{\n  \"model\": \"m1\"\n}"},
        StyleCase{"unicode_whitespace_only", "\xE3\x80\x80\xC2\xA0\n", "{\n  \"model\": \"m1\"\n}"},
        StyleCase{"byte_order_mark_only", "\xEF\xBB\xBF", "\xEF\xBB\xBF{\n  \"model\": \"m1\"\n}"},
        StyleCase{"byte_order_mark_and_blank_lines", "\xEF\xBB\xBF\r\n\r\n",
                  "\xEF\xBB\xBF{\n  \"model\": \"m1\"\n}"},
        StyleCase{"byte_order_mark_kept", "\xEF\xBB\xBF{\"a\": 1}\n",
                  "\xEF\xBB\xBF{\n  \"a\": 1,\n  \"model\": \"m1\"\n}\n"},
        StyleCase{"four_spaces", "{\n    \"a\": [\n        1\n    ]\n}\n",
                  "{\n    \"a\": [\n        1\n    ],\n    \"model\": \"m1\"\n}\n"},
        StyleCase{"tabs", "{\n\t\"a\": 1\n}", "{\n\t\"a\": 1,\n\t\"model\": \"m1\"\n}"},
        StyleCase{"one_line", R"({"a": {"b": 1}})",
                  "{\n  \"a\": {\n    \"b\": 1\n  },\n  \"model\": \"m1\"\n}"},
        StyleCase{"indented_first_line_not_counted", "    {\n\t\"a\": 1\n    }",
                  "{\n\t\"a\": 1,\n\t\"model\": \"m1\"\n}"},
        StyleCase{"blank_and_mixed_lines_passed", "{\n\n \t\"a\": {\n   \"b\": 1\n }\n}",
                  "{\n   \"a\": {\n      \"b\": 1\n   },\n   \"model\": \"m1\"\n}"},
        StyleCase{"crlf_with_final_crlf", "{\r\n  \"a\": 1\r\n}\r\n",
                  "{\r\n  \"a\": 1,\r\n  \"model\": \"m1\"\r\n}\r\n"},
        StyleCase{"crlf_without_final_newline", "{\r\n    \"a\": 1\r\n}",
                  "{\r\n    \"a\": 1,\r\n    \"model\": \"m1\"\r\n}"},
        StyleCase{"existing_member_keeps_its_place", R"({"a": 1, "model": "old", "b": 2})",
                  "{\n  \"a\": 1,\n  \"model\": \"m1\",\n  \"b\": 2\n}"},
        StyleCase{"duplicate_key_first_place_last_value", R"({"a": 1, "b": 2, "a": 3})",
                  "{\n  \"a\": 3,\n  \"b\": 2,\n  \"model\": \"m1\"\n}"},
        StyleCase{"values_normalised",
                  R"({"s": "\u00e9\/x\t", "n": 1.50, "big": 18446744073709551616, "e": 1E2, "o": {}, "l": []})",
                  "{\n  \"s\": \"\xC3\xA9/x\\t\",\n  \"n\": 1.5,\n  \"big\": 1.8446744073709552e+19,\n"
                  "  \"e\": 100.0,\n  \"o\": {},\n  \"l\": [],\n  \"model\": \"m1\"\n}"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  PatchPlan plan;
  std::string_view input;
  std::string message;
};

class FailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(FailureTest, ReportsTheFault) {
  EXPECT_EQ(patched(GetParam().plan, GetParam().input), "error: " + GetParam().message);
}

// The value 1 does not matter to the cases that use this; the failure comes from the path in
// target.
PatchPlan set_plan(KeyPath target) {
  PatchPlan plan;
  plan.sets.push_back(SetValue{.target = std::move(target), .value = 1});
  return plan;
}

// Reads: "is not an object; to avoid overwriting your configuration, nothing was written".
const std::string kNotObjectTail = " 不是对象，为避免覆盖你的配置，没有写入";
const std::string kPathText(kPath);

// The path in a message stops at the first non-object: setting a.b.c.d in {"a": {"b": 3}} names
// a.b, and the root is shown as <root>. For bad UTF-8 the column counts characters: in
// "invalid_utf8" the quote is column 8, the two-byte é column 9 and the stray byte column 10.
INSTANTIATE_TEST_SUITE_P(
    JsonPatch, FailureTest,
    testing::Values(
        FailureCase{"root_array", routing_plan(), "[]", kPathText + " 里的 <root>" + kNotObjectTail},
        FailureCase{"root_string", routing_plan(), "\"x\"", kPathText + " 里的 <root>" + kNotObjectTail},
        FailureCase{"root_number", routing_plan(), "42", kPathText + " 里的 <root>" + kNotObjectTail},
        FailureCase{"env_string_on_removal", routing_plan(), R"({"env": "x"})",
                    kPathText + " 里的 env" + kNotObjectTail},
        FailureCase{"env_array_on_set", set_plan({"env", "X"}), R"({"env": []})",
                    kPathText + " 里的 env" + kNotObjectTail},
        FailureCase{"first_non_object_on_the_way", set_plan({"a", "b", "c", "d"}),
                    R"({"a": {"b": 3}})", kPathText + " 里的 a.b" + kNotObjectTail},
        FailureCase{"invalid_utf8", set_model_plan(), "{\n  \"a\": \"\xC3\xA9\xFF\"\n}",
                    "无法解析 " + kPathText + "（第 2 行第 10 列）: 不是 UTF-8 文本"},
        FailureCase{"truncated_sequence_at_end", set_model_plan(), "{}\xE6\x97",
                    "无法解析 " + kPathText + "（第 1 行第 3 列）: 不是 UTF-8 文本"},
        FailureCase{"trailing_comma", set_model_plan(), "{\n  \"a\": 1,\n}",
                    "无法解析 " + kPathText +
                        "（第 3 行第 1 列）: expected a member name at line 3 column 1"},
        FailureCase{"comment", set_model_plan(), "{\"a\": 1} // c",
                    "无法解析 " + kPathText +
                        "（第 1 行第 10 列）: unexpected data after the value at line 1 column 10"},
        FailureCase{"unwritable_value", []() {
                      // Here the fault is in the plan, not the input: a lone 0xFF byte is not
                      // valid UTF-8, so the failure appears on writing and the message has no line
                      // or column.
                      PatchPlan plan;
                      plan.sets.push_back(SetValue{.target = {"model"}, .value = "\xFF"});
                      return plan;
                    }(),
                    "{}", "IO 错误: " + kPathText + ": invalid UTF-8 in string"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvox::json_patch
