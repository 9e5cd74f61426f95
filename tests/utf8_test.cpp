/*
 * Runs each byte string through the three UTF-8 functions and checks that they agree: the offset
 * of the first fault, the yes-or-no answer derived from it, and the text with the faults replaced.
 */
#include "util/utf8.h"

#include <gtest/gtest.h>

namespace tarvox::utf8 {
namespace {

struct Utf8Case {
  const char* name;
  std::string bytes;
  // Byte offset where the first ill-formed sequence starts, or nullopt when the whole string is
  // valid.
  std::optional<std::size_t> first_bad;
  std::string replaced;
};

class Utf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, FindsAndReplacesIllFormedSequences) {
  const Utf8Case& c = GetParam();
  EXPECT_EQ(first_invalid(c.bytes), c.first_bad);
  EXPECT_EQ(is_valid(c.bytes), !c.first_bad.has_value());
  EXPECT_EQ(replace_invalid(c.bytes), c.replaced);
}

const std::string kFffd = "\xEF\xBF\xBD";

// A cut-off but so far correct prefix becomes one mark, so E4 B8 gives one. In ED A0 80 the second
// byte may not follow ED, so all three bytes are replaced singly.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Test,
    ::testing::Values(
        Utf8Case{"Empty", "", std::nullopt, ""},
        Utf8Case{"AsciiAndChinese", "a\xE4\xB8\xAD", std::nullopt, "a\xE4\xB8\xAD"},
        Utf8Case{"FourByte", "\xF0\x9F\x98\x80", std::nullopt, "\xF0\x9F\x98\x80"},
        Utf8Case{"LoneContinuation", "ab\x80", 2, "ab" + kFffd},
        Utf8Case{"Overlong", "\xC0\xAF", 0, kFffd + kFffd},
        Utf8Case{"Surrogate", "x\xED\xA0\x80", 1, "x" + kFffd + kFffd + kFffd},
        Utf8Case{"AboveU10FFFF", "\xF4\x90\x80\x80", 0, kFffd + kFffd + kFffd + kFffd},
        Utf8Case{"TruncatedAtEnd", "a\xE4\xB8", 1, "a" + kFffd},
        Utf8Case{"TruncatedBeforeAscii", "\xE4\xB8z", 0, kFffd + "z"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvox::utf8
