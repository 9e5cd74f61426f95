/*
 * Fixes what the strict JSON reader accepts and refuses, and the exact text that the compact and
 * pretty writers produce. Accepted input goes through parse and then write_compact, so member
 * order, number kinds and decoded escapes are compared as one string. Refused input is checked
 * through the ParseError's description, and separate tests cover its line and column. The writer
 * tests build their values by hand or with Value::parse, so they do not depend on the reader under
 * test.
 */
#include "formats/json/json.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>

namespace tarvox::json {
namespace {

// The innermost pair is empty, so depth 3 gives "[[[]]]", with exactly as many levels as asked
// for.
std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// A member needs a value, so the innermost object holds null, which adds no level: depth 2 gives
// {"a":{"a":null}}.
std::string nested_objects(std::size_t depth) {
  std::string text;
  for (std::size_t level = 0; level < depth; ++level) text += R"({"a":)";
  return text + "null" + std::string(depth, '}');
}

// Returns the rewritten document, a refusal with its position, or "unwritable", so that a failing
// case shows which stage went wrong.
std::string compact_or_failure(std::string_view text) {
  const auto value = parse(text);
  if (!value) return "refused: " + value.error().message();
  return write_compact(*value).value_or("unwritable");
}

// Read, then written compactly: what the reader kept is what comes back.
struct ReadCase {
  const char* name;
  std::string_view input;
  std::string_view compact;
};

class ReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadTest, KeepsTheDocument) {
  EXPECT_EQ(compact_or_failure(GetParam().input), GetParam().compact);
}

INSTANTIATE_TEST_SUITE_P(
    Json, ReadTest,
    testing::Values(
        ReadCase{"member_order", R"({"zeta": 1, "alpha": 2, "mid": 3})",
                 R"({"zeta":1,"alpha":2,"mid":3})"},
        ReadCase{"duplicate_first_place_last_value", R"({"a": 1, "b": 2, "a": 3})", R"({"a":3,"b":2})"},
        ReadCase{"nested", " [ {\"x\": [true, false, null]}, {}, [] ] \r\n",
                 R"([{"x":[true,false,null]},{},[]])"},
        ReadCase{"escapes", R"(["\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00"])",
                 "[\"\\\"\\\\/\\b\\f\\n\\r\\t\xC3\xA9\xF0\x9F\x98\x80\"]"},
        ReadCase{"raw_utf8", "\"caf\xC3\xA9\"", "\"caf\xC3\xA9\""},
        ReadCase{"numbers", "[0, -0, -12, 1.50, 1e2, -2.5E-3]", "[0,0,-12,1.5,100.0,-0.0025]"},
        ReadCase{"largest_integers", "[18446744073709551615, -9223372036854775808]",
                 "[18446744073709551615,-9223372036854775808]"},
        ReadCase{"beyond_uint64", "18446744073709551616", "1.8446744073709552e+19"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Json, DuplicatesInLargeObjectsKeepFirstPlace) {
  std::string text = "{";
  for (int key = 0; key < 100; ++key) {
    // The comma also follows the hundredth member, because the two repeated names are appended
    // after the loop.
    text += "\"k" + std::to_string(key) + "\":" + std::to_string(key) + ",";
  }
  text += R"("k3":"last 3","k70":"last 70"})";
  const auto value = parse(text);
  // A fatal check, since the lines below dereference value.
  ASSERT_TRUE(value);
  EXPECT_EQ(value->size(), 100u);
  // Counts steps in iteration order, so the result is the member's index. A name that is not found
  // would give 100, the distance to the end.
  const auto position_of = [&](const char* name) {
    return std::distance(value->begin(), value->find(name));
  };
  EXPECT_EQ(position_of("k3"), 3);
  EXPECT_EQ(position_of("k70"), 70);
  EXPECT_EQ(value->at("k3"), "last 3");
  EXPECT_EQ(value->at("k70"), "last 70");
}

// The third number is one above the unsigned 64-bit maximum and so is held as a double. 1.0 stays
// a double although its value is whole, and -1 is an integer but not an unsigned one.
TEST(Json, NumberKinds) {
  const auto value = parse("[1, -1, 18446744073709551616, 1.0]");
  ASSERT_TRUE(value);
  EXPECT_TRUE((*value)[0].is_number_unsigned());
  EXPECT_TRUE((*value)[1].is_number_integer());
  EXPECT_FALSE((*value)[1].is_number_unsigned());
  EXPECT_TRUE((*value)[2].is_number_float());
  EXPECT_TRUE((*value)[3].is_number_float());
}

// The limit is inclusive: kMaxDepth levels pass and one more is refused. The inputs of 100'000
// levels must fail with the same description, which a reader that recursed to the full depth of
// its input could not be relied on to reach. The expected text spells out 128, so it has to follow
// if kMaxDepth changes.
TEST(Json, DepthLimit) {
  EXPECT_TRUE(parse(nested_arrays(kMaxDepth)));
  EXPECT_TRUE(parse(nested_objects(kMaxDepth)));
  for (const std::string& text : {nested_arrays(kMaxDepth + 1), nested_objects(kMaxDepth + 1),
                                  nested_arrays(100'000), nested_objects(100'000)}) {
    const auto value = parse(text);
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error().description, "nesting deeper than 128 levels");
  }
}

// Holds the description without a position; the line and column have their own tests below.
struct RefuseCase {
  const char* name;
  std::string_view input;
  std::string_view description;
};

class RefuseTest : public testing::TestWithParam<RefuseCase> {};

TEST_P(RefuseTest, NamesTheFault) {
  const auto value = parse(GetParam().input);
  ASSERT_FALSE(value);
  EXPECT_EQ(value.error().description, GetParam().description);
}

constexpr std::string_view kEnd = "unexpected end of input";
constexpr std::string_view kNoValue = "expected a value";
constexpr std::string_view kBadUtf8 = "invalid UTF-8 in string";
constexpr std::string_view kLoneSurrogate = "lone surrogate escape";
constexpr std::string_view kAfterValue = "unexpected data after the value";

// A stray byte outside a string is reported as a missing value, while inside a string it is
// invalid UTF-8. C0 AF is an overlong form of "/", which UTF-8 forbids. A high surrogate is
// refused both at the end of a string and before an ordinary letter. The last case passes a length
// of 3, because a string_view made from the bare literal would stop at the NUL and hide it.
INSTANTIATE_TEST_SUITE_P(
    Json, RefuseTest,
    testing::Values(
        RefuseCase{"empty", "", kEnd},
        RefuseCase{"blank", " \n", kEnd},
        RefuseCase{"byte_order_mark", "\xEF\xBB\xBF{}", "byte order mark not allowed"},
        RefuseCase{"trailing_comma_object", R"({"a": 1,})", "expected a member name"},
        RefuseCase{"trailing_comma_array", "[1,]", kNoValue},
        RefuseCase{"line_comment", "{} // x", kAfterValue},
        RefuseCase{"block_comment", "[/* x */ 1]", kNoValue},
        RefuseCase{"invalid_utf8_in_string", "[\"a\xC3\"]", kBadUtf8},
        RefuseCase{"overlong_utf8_in_string", "\"\xC0\xAF\"", kBadUtf8},
        RefuseCase{"invalid_utf8_outside", "[1, \xFF]", kNoValue},
        RefuseCase{"lone_high_surrogate", R"("\ud83d")", kLoneSurrogate},
        RefuseCase{"high_surrogate_then_letter", R"("\ud83dx")", kLoneSurrogate},
        RefuseCase{"lone_low_surrogate", R"("\ude00")", kLoneSurrogate},
        RefuseCase{"raw_control_character", "\"a\tb\"", "control character in string"},
        RefuseCase{"unknown_escape", R"("\x41")", "invalid escape in string"},
        RefuseCase{"short_unicode_escape", R"("\u00e")", "invalid \\u escape"},
        RefuseCase{"unterminated_string", R"({"a)", kEnd},
        RefuseCase{"single_quotes", "['a']", kNoValue},
        RefuseCase{"leading_zero", "012", "leading zero in number"},
        RefuseCase{"bare_fraction", "1.x", "invalid number"},
        RefuseCase{"plus_sign", "+1", kNoValue},
        RefuseCase{"nan", "NaN", kNoValue},
        RefuseCase{"double_overflow", "1e400", "number out of range"},
        RefuseCase{"partial_literal", "tru", "invalid literal"},
        RefuseCase{"missing_colon", R"({"a" 1})", "expected ':'"},
        RefuseCase{"unquoted_name", "{a: 1}", "expected a member name"},
        RefuseCase{"unclosed_array", "[1 2]", "expected ',' or ']'"},
        RefuseCase{"two_values", "1 2", kAfterValue},
        RefuseCase{"nul_after_value", std::string_view("{}\0", 3), kAfterValue}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Json, ErrorLocationInBytesOnItsLine) {
  // "é" takes two bytes, so the bad literal starts at byte 9 of line 3.
  const auto value = parse("{\n  \"a\": 1,\n  \"\xC3\xA9\": tru\n}");
  ASSERT_FALSE(value);
  EXPECT_EQ(value.error().line, 3u);
  // Counting characters instead of bytes would give 8 here.
  EXPECT_EQ(value.error().column, 9u);
  EXPECT_EQ(value.error().message(), "invalid literal at line 3 column 9");
}

TEST(Json, ErrorAtEndOfInput) {
  const auto value = parse("[1,\n2");
  ASSERT_FALSE(value);
  EXPECT_EQ(value.error().message(), "unexpected end of input at line 2 column 2");
}

// The text breaks off inside the string, so the reader fails while it is handling the secret. The
// message must still hold none of it, since error messages may be shown or logged.
TEST(Json, ErrorNeverQuotesTheInput) {
  const auto value = parse(R"({"key": "sk-secret-123)");
  ASSERT_FALSE(value);
  EXPECT_EQ(value.error().message().find("sk-secret"), std::string::npos);
}

TEST(Json, MessageAppendsThePosition) {
  const ParseError error{.line = 4, .column = 12, .description = "expected ':'"};
  EXPECT_EQ(error.message(), "expected ':' at line 4 column 12");
}

struct EscapeCase {
  std::string_view text;
  std::string_view written;
};

class CompactEscapeTest : public testing::TestWithParam<EscapeCase> {};

// The text is stored in a Value directly, without being parsed, so the result depends on the
// writer alone. The cases have no name field, and the suite numbers them instead.
TEST_P(CompactEscapeTest, EscapesOnlyWhatJsonRequires) {
  const Value value = std::string(GetParam().text);
  EXPECT_EQ(write_compact(value), "\"" + std::string(GetParam().written) + "\"");
}

INSTANTIATE_TEST_SUITE_P(
    Json, CompactEscapeTest,
    testing::Values(EscapeCase{"\b\f\n\r\t", R"(\b\f\n\r\t)"}, EscapeCase{"\"\\", R"(\"\\)"},
                    EscapeCase{"\x01", R"(\u0001)"}, EscapeCase{"\x1f", R"(\u001f)"},
                    EscapeCase{std::string_view("\0", 1), R"(\u0000)"}, EscapeCase{"\x7f", "\x7f"},
                    EscapeCase{"\xC3\xA9", "\xC3\xA9"}, EscapeCase{"a/b", "a/b"}));

TEST(Json, CompactHasNoWhitespace) {
  const Value value = Value::parse(R"({"a": [1, 2.5, true, null], "b": {}, "c": [], "d": "x y"})");
  EXPECT_EQ(write_compact(value), R"({"a":[1,2.5,true,null],"b":{},"c":[],"d":"x y"})");
}

TEST(Json, InvalidUtf8IsNotWritten) {
  const std::string broken = "a\xC3";
  Value as_key = Value::object();
  // A broken member name has to be caught as well as a broken value.
  as_key[broken] = 1;
  // One bad string makes the whole write fail, even when it sits beside a good element; no partial
  // text is returned.
  for (const Value& value : {Value(broken), Value::array({1, broken}), as_key}) {
    EXPECT_EQ(write_compact(value), std::nullopt);
    EXPECT_EQ(write_pretty(value, "  ", "\n"), std::nullopt);
  }
}

struct PrettyCase {
  const char* name;
  std::string_view input;
  std::string_view indent_unit;
  std::string_view newline;
  std::string_view written;
};

class PrettyTest : public testing::TestWithParam<PrettyCase> {};

TEST_P(PrettyTest, Writes) {
  const Value value = Value::parse(GetParam().input);
  EXPECT_EQ(write_pretty(value, GetParam().indent_unit, GetParam().newline), GetParam().written);
}

// The unit is repeated once per level, so "b" two levels down with four spaces gets eight. The
// newline argument is used between lines only: in "crlf" the line feed inside the string remains
// the escape \n. Empty containers stay on one line at any depth shown, and no line break follows
// the root.
INSTANTIATE_TEST_SUITE_P(
    Json, PrettyTest,
    testing::Values(
        PrettyCase{"two_spaces", R"({"a": 1, "b": [true, "x"]})", "  ", "\n",
                   "{\n  \"a\": 1,\n  \"b\": [\n    true,\n    \"x\"\n  ]\n}"},
        PrettyCase{"four_spaces", R"({"a": {"b": null}})", "    ", "\n",
                   "{\n    \"a\": {\n        \"b\": null\n    }\n}"},
        PrettyCase{"tab", R"([1, [2]])", "\t", "\n", "[\n\t1,\n\t[\n\t\t2\n\t]\n]"},
        PrettyCase{"crlf", R"({"k": "v\n"})", "  ", "\r\n", "{\r\n  \"k\": \"v\\n\"\r\n}"},
        PrettyCase{"empty_containers", R"({"o": {}, "a": [[], {}]})", "  ", "\n",
                   "{\n  \"o\": {},\n  \"a\": [\n    [],\n    {}\n  ]\n}"},
        PrettyCase{"empty_root", "{}", "  ", "\n", "{}"},
        PrettyCase{"scalar_root", "1.50", "  ", "\n", "1.5"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvox::json
