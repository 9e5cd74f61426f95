/*
 * Tests a reader for JSON with comments and the edits that change one root member while leaving
 * the rest of the text alone. parse_tree yields nodes that carry byte offsets into the text, the
 * two edit functions turn text and tree into a list of TextEdits, and apply_edits produces the new
 * text. The offsets fit just the text they came from, so the helpers pass the same text to all
 * three steps. Refusals and unwritable values are folded into strings, which lets the case tables
 * compare plain text.
 */
#include "formats/jsonc/jsonc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace tarvox::jsonc {
namespace {

// The tree keeps duplicate members and spans; to_value reduces it to a plain value, so comments
// and trailing commas are gone from the result and a repeated name has kept its first place and
// last value.
std::string compact_or_failure(std::string_view text) {
  const auto tree = parse_tree(text);
  if (!tree) return "refused: " + tree.error().message();
  return json::write_compact(to_value(*tree)).value_or("unwritable");
}

// Valid just for the text the node was parsed from, because offset and length count bytes in it.
std::string_view span_of(std::string_view text, const Node& node) {
  return text.substr(node.offset, node.length);
}

struct ReadCase {
  const char* name;
  std::string_view input;
  std::string_view result;  // the value written compactly, or the refusal
};

class ReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadTest, AcceptsOnlyCommentsAndOneTrailingComma) {
  EXPECT_EQ(compact_or_failure(GetParam().input), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Jsonc, ReadTest,
    testing::Values(
        ReadCase{"line_comments", "// head\n{\"a\": 1} // tail", R"({"a":1})"},
        ReadCase{"line_comment_before_crlf", "{ // c\r\n}", "{}"},
        ReadCase{"block_comments_between_all_tokens",
                 "/*x*/{/*a*/\"a\"/*b*/:/*c*/[1/*d*/,/*e*/2]/*f*/}/*g*/", R"({"a":[1,2]})"},
        ReadCase{"comment_marks_inside_comment", "/* a // b * c /* */ {}", "{}"},
        ReadCase{"non_ascii_comment", "// \xE6\xB3\xA8\xE9\x87\x8A\n{}", "{}"},
        ReadCase{"comment_marks_inside_string", R"(["// no", "/* no */"])", R"(["// no","/* no */"])"},
        ReadCase{"trailing_commas", R"({"a": [1, 2,], "b": {"c": 3,},})",
                 R"({"a":[1,2],"b":{"c":3}})"},
        ReadCase{"duplicate_first_place_last_value", R"({"a": 1, "b": 2, "a": 3})", R"({"a":3,"b":2})"},
        ReadCase{"strict_scalars", R"(["\u00e9\/", -0.5e1, 0, 18446744073709551616, true, false, null])",
                 "[\"\xC3\xA9/\",-5.0,0,1.8446744073709552e+19,true,false,null]"},
        ReadCase{"scalar_root", " 7 ", "7"},
        ReadCase{"two_commas", "[1,,]", "refused: expected a value at line 1 column 4"},
        ReadCase{"two_trailing_commas", R"({"a": 1,,})", "refused: expected a member name at line 1 column 9"},
        ReadCase{"leading_comma", "[,1]", "refused: expected a value at line 1 column 2"},
        ReadCase{"comma_only", "{,}", "refused: expected a member name at line 1 column 2"},
        ReadCase{"missing_comma", "{\n  \"a\": 1\n  \"b\": 2\n}",
                 "refused: expected ',' or '}' at line 3 column 3"},
        ReadCase{"single_quoted_name", "{'a': 1}", "refused: unexpected character at line 1 column 2"},
        ReadCase{"single_quoted_value", "{\"a\": 'x'}", "refused: unexpected character at line 1 column 7"},
        ReadCase{"unquoted_name", "{a: 1}", "refused: unexpected character at line 1 column 2"},
        ReadCase{"hexadecimal", "0x1F", "refused: unexpected character at line 1 column 2"},
        ReadCase{"leading_plus", "+1", "refused: unexpected character at line 1 column 1"},
        ReadCase{"leading_zero", "01", "refused: leading zero in number at line 1 column 2"},
        ReadCase{"bare_minus", "[-]", "refused: invalid number at line 1 column 3"},
        ReadCase{"no_fraction_digits", "1.", "refused: unexpected end of input at line 1 column 3"},
        ReadCase{"number_out_of_range", "1e400", "refused: number out of range at line 1 column 1"},
        ReadCase{"nan", "NaN", "refused: unexpected character at line 1 column 1"},
        ReadCase{"bad_literal", "[tru]", "refused: invalid literal at line 1 column 2"},
        ReadCase{"raw_line_feed_in_string", "[\"a\nb\"]", "refused: control character in string at line 1 column 4"},
        ReadCase{"bad_escape", R"(["\x"])", "refused: invalid escape in string at line 1 column 4"},
        ReadCase{"lone_surrogate", R"(["\ud800"])", "refused: lone surrogate escape at line 1 column 3"},
        ReadCase{"unterminated_string", "[\"abc", "refused: unexpected end of input at line 1 column 6"},
        ReadCase{"invalid_utf8_in_string", "[\"\xC3\"]", "refused: invalid UTF-8 in string at line 1 column 2"},
        ReadCase{"invalid_utf8_in_comment", "{}\n// \xFF", "refused: invalid UTF-8 in comment at line 2 column 1"},
        ReadCase{"invalid_utf8_between_tokens", "[\xC3\xA9]", "refused: unexpected character at line 1 column 2"},
        ReadCase{"byte_order_mark", "\xEF\xBB\xBF{}", "refused: unexpected character at line 1 column 1"},
        ReadCase{"unterminated_comment", "{} /* x", "refused: unterminated comment at line 1 column 4"},
        ReadCase{"lone_slash", "{} /", "refused: unexpected character at line 1 column 4"},
        ReadCase{"second_root", "{} {}", "refused: unexpected data after the value at line 1 column 4"},
        ReadCase{"empty", "", "refused: unexpected end of input at line 1 column 1"},
        ReadCase{"comment_only", "// nothing\n", "refused: unexpected end of input at line 2 column 1"},
        ReadCase{"unclosed_object", "{\"a\": 1", "refused: unexpected end of input at line 1 column 8"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Jsonc, NestingIsLimitedWithoutRecursion) {
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parse_tree(nested(128)));
  EXPECT_EQ(compact_or_failure(nested(129)),
            "refused: nesting deeper than 128 levels at line 1 column 129");
  EXPECT_EQ(compact_or_failure(nested(100'000)),
            "refused: nesting deeper than 128 levels at line 1 column 129");
  std::string objects;
  for (int level = 0; level < 100'000; ++level) objects += "{\"a\"://\n";
  EXPECT_EQ(compact_or_failure(objects), "refused: nesting deeper than 128 levels at line 129 column 1");
}

TEST(Jsonc, NodesCarryTheirSpans) {
  const std::string_view text = "{\n  // c\n  \"a\\u0062\": [1, {\"x\": null},],\n  \"n\": -1.5e3\n}\n";
  const auto root = parse_tree(text);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->kind, NodeKind::object);
  // The span ends at the closing brace, so the final line break is left out.
  EXPECT_EQ(span_of(text, *root), text.substr(0, text.size() - 1));
  EXPECT_FALSE(root->trailing_comma);
  ASSERT_EQ(root->children.size(), 2u);

  const Node& first = root->children[0];
  EXPECT_EQ(first.kind, NodeKind::property);
  EXPECT_EQ(property_name(first), "ab");
  // A property runs from the opening quote of its name to the end of its value. The separating
  // comma is not part of it.
  EXPECT_EQ(span_of(text, first), R"("a\u0062": [1, {"x": null},])");
  // A property has two children, the name and then the value.
  EXPECT_EQ(span_of(text, first.children[0]), R"("a\u0062")");
  const Node& array = first.children[1];
  EXPECT_EQ(array.kind, NodeKind::array);
  // Must be fatal: the next lines dereference the optional, which holds the comma's offset in the
  // text.
  ASSERT_TRUE(array.trailing_comma);
  EXPECT_EQ(text[*array.trailing_comma], ',');
  // end() is one past the bracket, so "]" is at end() - 1 and the comma directly before it at
  // end() - 2.
  EXPECT_EQ(*array.trailing_comma, array.end() - 2);
  ASSERT_EQ(array.children.size(), 2u);
  EXPECT_EQ(span_of(text, array.children[1]), R"({"x": null})");
  // Goes from the array's second element to its first property, and from there to that property's
  // value.
  EXPECT_EQ(span_of(text, array.children[1].children[0].children[1]), "null");

  const Node& number = root->children[1].children[1];
  EXPECT_EQ(number.kind, NodeKind::number);
  EXPECT_EQ(span_of(text, number), "-1.5e3");
  // The decoded value is a double, while the span above keeps the spelling "-1.5e3".
  EXPECT_EQ(number.value, -1500.0);
}

// A non-empty array is written over several lines, so the expected texts show both the indent of
// the member and the extra level inside it.
const json::Value kList = json::Value::array({"x"});

// No edits at all means that the name or value could not be written; see the test of unwritable
// names and values below.
std::string edited(std::string_view text, const std::optional<std::vector<TextEdit>>& edits) {
  if (!edits) return "unwritable";
  return apply_edits(text, *edits);
}

std::string appended(std::string_view text, std::string_view name, const json::Value& value) {
  const auto root = parse_tree(text);
  if (!root) return "refused: " + root.error().message();
  return edited(text, append_root_property(text, *root, name, value));
}

// index is the member's position among the root's children in source order, counted from 0, not a
// name to look up.
std::string replaced(std::string_view text, std::size_t index, const json::Value& value) {
  const auto root = parse_tree(text);
  if (!root) return "refused: " + root.error().message();
  return edited(text, replace_root_property_value(text, *root, index, value));
}

struct EditCase {
  const char* name;
  std::string_view input;
  std::string_view output;
};

class AppendTest : public testing::TestWithParam<EditCase> {};

// Appending does not search for an existing "k"; the inputs here have no such member.
TEST_P(AppendTest, AddsALastMemberAndKeepsEverythingElse) {
  EXPECT_EQ(appended(GetParam().input, "k", kList), GetParam().output);
}

// When the last member has no trailing comma, one is placed right after its value, ahead of
// comments, while the new member goes below them: "1 // about a" becomes "1, // about a". Behind
// the comment, the comma would be part of it. An existing trailing comma is reused, and the new
// member gets one too. The indent unit comes from the first member that starts its own line, three
// spaces in the last case; with no such member it is four spaces.
INSTANTIATE_TEST_SUITE_P(
    Jsonc, AppendTest,
    testing::Values(
        EditCase{"empty_object", "{}", "{\n    \"k\": [\n        \"x\"\n    ]\n}"},
        EditCase{"empty_object_on_two_lines", "{\n}\n", "{\n    \"k\": [\n        \"x\"\n    ]\n}\n"},
        EditCase{"empty_object_with_comment", "{\n  // nothing yet\n}",
                 "{\n  // nothing yet\n    \"k\": [\n        \"x\"\n    ]\n}"},
        EditCase{"comma_added_after_last_value", "{\n  \"a\": 1\n}\n",
                 "{\n  \"a\": 1,\n  \"k\": [\n    \"x\"\n  ]\n}\n"},
        EditCase{"trailing_comma_habit_kept", "{\n\t\"a\": 1,\n}",
                 "{\n\t\"a\": 1,\n\t\"k\": [\n\t\t\"x\"\n\t],\n}"},
        EditCase{"after_comments_that_follow_the_last_member",
                 "{\n  \"a\": 1 // about a\n  // \"b\": 2\n}",
                 "{\n  \"a\": 1, // about a\n  // \"b\": 2\n  \"k\": [\n    \"x\"\n  ]\n}"},
        EditCase{"block_comment_before_brace", "{\n  \"a\": 1 /* c */}",
                 "{\n  \"a\": 1, /* c */\n  \"k\": [\n    \"x\"\n  ]\n}"},
        EditCase{"one_line_object", R"({"a": 1})", "{\"a\": 1,\n    \"k\": [\n        \"x\"\n    ]\n}"},
        EditCase{"crlf", "{\r\n  \"a\": 1\r\n}\r\n", "{\r\n  \"a\": 1,\r\n  \"k\": [\r\n    \"x\"\r\n  ]\r\n}\r\n"},
        EditCase{"unit_from_first_member_on_its_own_line", "{ \"a\": 1,\n   \"b\": {\n}}",
                 "{ \"a\": 1,\n   \"b\": {\n},\n   \"k\": [\n      \"x\"\n   ]\n}"}),
    [](const auto& info) { return std::string(info.param.name); });

class ReplaceTest : public testing::TestWithParam<EditCase> {};

// Index 1 is the member "k" in the three cases, standing between, or after, members that must not
// change.
TEST_P(ReplaceTest, RewritesOnlyTheValue) {
  EXPECT_EQ(replaced(GetParam().input, 1, kList), GetParam().output);
}

// Inner lines are indented from the line that holds the member. With "k" at four spaces, "x" gets
// eight and the bracket four; in the one-line object that line has no indent, so "x" gets four and
// the bracket none. A comment inside the old value disappears with it, but "// keep" after the
// comma stays.
INSTANTIATE_TEST_SUITE_P(
    Jsonc, ReplaceTest,
    testing::Values(
        EditCase{"comments_inside_old_value_go_others_stay",
                 "{\n    \"a\": 1,\n    \"k\": [ /* old */ \"y\", ], // keep\n    \"b\": 2\n}",
                 "{\n    \"a\": 1,\n    \"k\": [\n        \"x\"\n    ], // keep\n    \"b\": 2\n}"},
        EditCase{"last_value_without_line_breaks", R"({"a": 1, "k": null})",
                 "{\"a\": 1, \"k\": [\n    \"x\"\n]}"},
        EditCase{"crlf_and_tabs", "{\r\n\t\"a\": 1,\r\n\t\"k\": {}\r\n}",
                 "{\r\n\t\"a\": 1,\r\n\t\"k\": [\r\n\t\t\"x\"\r\n\t]\r\n}"}),
    [](const auto& info) { return std::string(info.param.name); });

// The name is passed unescaped and its quote is escaped on writing. A 0xFF byte in either the name
// or the value yields no edits, so the text cannot be half changed.
TEST(Jsonc, WrittenNamesAndValuesAreEscapedAndUnwritableOnesRefused) {
  EXPECT_EQ(appended("{}", "a\"b", json::Value::array()), "{\n    \"a\\\"b\": []\n}");
  EXPECT_EQ(appended("{}", "k", json::Value("\xFF")), "unwritable");
  EXPECT_EQ(appended("{}", "\xFF", json::Value(1)), "unwritable");
  EXPECT_EQ(replaced(R"({"a": 1, "k": 2})", 1, json::Value("\xFF")), "unwritable");
}

// The opening comment means that the root does not start at offset 0. The last thing before the
// closing brace is a commented-out member, preceded by a real trailing comma, so an append has to
// find that comma and still write below the comment.
constexpr std::string_view kSettings = R"(// Place your settings in this file to overwrite the default settings
{
    "editor.fontSize": 14,
    "editor.rulers": [
        80,
        120, // wide screens
    ],
    /* Files
       and folders */
    "files.exclude": {
        "**/.git": true,
        "**/node_modules": true,
    },
    "terminal.integrated.env.linux": {
        "PATH": "/usr/bin" // no trailing comma here
    },
    "workbench.colorTheme": "Default Dark+", // theme
    // "editor.wordWrap": "on",
}
)";

// Each inner pair of braces is a name and a value, so the three elements become objects with two
// members.
json::Value managed_entries() {
  return json::Value::array({
      {{"name", "ANTHROPIC_BASE_URL"}, {"value", "https://relay.example"}},
      {{"name", "ANTHROPIC_AUTH_TOKEN"}, {"value", "sk-test-0000"}},
      {{"name", "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC"}, {"value", "1"}},
  });
}

// The root already ends with a trailing comma, so nothing is added after the theme. The new member
// lands below the commented-out line and takes a trailing comma of its own; its inner list gets
// none.
TEST(Jsonc, RealisticSettingsKeepEveryByteOutsideTheAppendedProperty) {
  EXPECT_EQ(appended(kSettings, "claudeCode.environmentVariables", managed_entries()),
            R"(// Place your settings in this file to overwrite the default settings
{
    "editor.fontSize": 14,
    "editor.rulers": [
        80,
        120, // wide screens
    ],
    /* Files
       and folders */
    "files.exclude": {
        "**/.git": true,
        "**/node_modules": true,
    },
    "terminal.integrated.env.linux": {
        "PATH": "/usr/bin" // no trailing comma here
    },
    "workbench.colorTheme": "Default Dark+", // theme
    // "editor.wordWrap": "on",
    "claudeCode.environmentVariables": [
        {
            "name": "ANTHROPIC_BASE_URL",
            "value": "https://relay.example"
        },
        {
            "name": "ANTHROPIC_AUTH_TOKEN",
            "value": "sk-test-0000"
        },
        {
            "name": "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC",
            "value": "1"
        }
    ],
}
)");
}

TEST(Jsonc, RealisticSettingsKeepEveryByteOutsideTheReplacedValue) {
  const std::string_view text = R"({
    "editor.fontSize": 14, // big
    "claudeCode.environmentVariables": [
        // mine
        { "name": "MY_VAR", "value": "1" },
        { "name": "ANTHROPIC_MODEL", "value": "x" },
    ], /* after */
    /* last */ "files.autoSave": "afterDelay",
}
)";
  json::Value list = managed_entries();
  // The MY_VAR entry is in the result because the test puts it into the new list. Replacing does
  // not merge: the old list goes as a whole, with its "// mine" comment, its one-line entries and
  // the ANTHROPIC_MODEL entry.
  list.insert(list.begin(), json::Value{{"name", "MY_VAR"}, {"value", "1"}});
  EXPECT_EQ(replaced(text, 1, list), R"({
    "editor.fontSize": 14, // big
    "claudeCode.environmentVariables": [
        {
            "name": "MY_VAR",
            "value": "1"
        },
        {
            "name": "ANTHROPIC_BASE_URL",
            "value": "https://relay.example"
        },
        {
            "name": "ANTHROPIC_AUTH_TOKEN",
            "value": "sk-test-0000"
        },
        {
            "name": "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC",
            "value": "1"
        }
    ], /* after */
    /* last */ "files.autoSave": "afterDelay",
}
)");
}

// Every prefix of a real file is read cleanly: a refusal that points inside
// the prefix, or a document that can be edited and read back.
TEST(Jsonc, EveryTruncationIsReadCleanly) {
  // The bound is inclusive, so both the empty prefix and the complete text are tried. Appending
  // size to the checks prints the length that failed.
  for (std::size_t size = 0; size <= kSettings.size(); ++size) {
    const std::string_view prefix = kSettings.substr(0, size);
    const auto root = parse_tree(prefix);
    if (!root) {
      // A text with N line breaks has N + 1 lines, and a fault at the end of input may lie on the
      // last one, even when it is empty.
      const auto lines = static_cast<std::size_t>(std::count(prefix.begin(), prefix.end(), '\n'));
      EXPECT_LE(root.error().line, lines + 1) << size;
      continue;
    }
    // Reached by the two longest prefixes, the full text with and without its final line break,
    // since the root's closing brace comes just before it.
    const auto edits = append_root_property(prefix, *root, "k", kList);
    ASSERT_TRUE(edits) << size;
    // Checks that the edited text can be read again; its exact content is covered by the tests
    // above.
    EXPECT_TRUE(parse_tree(apply_edits(prefix, *edits))) << size;
  }
}

}  // namespace
}  // namespace tarvox::jsonc
