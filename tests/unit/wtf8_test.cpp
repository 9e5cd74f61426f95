/*
 * Checks the conversion between WTF-8 bytes and UTF-16 units with two tables of cases. Rows of the
 * first table run in both directions, so the two functions must be exact inverses there. Rows of
 * the second go from bytes to UTF-16 only, because a replacement character no longer tells which
 * byte it stood for. The name in each row becomes part of the test's name, so it must be unique
 * within its table and hold no spaces or punctuation.
 */
#include "platform/wtf8.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace tarvox::platform {
namespace {

// The values are UTF-16 units, not code points: each becomes one wchar_t, so a character above
// U+FFFF has to be given as its two surrogates.
std::wstring units(std::initializer_list<unsigned> values) {
  std::wstring text;
  for (const unsigned value : values) text += static_cast<wchar_t>(value);
  return text;
}

struct Pair {
  const char* name;
  std::string wtf8;
  std::wstring utf16;
};

// Each pair converts both ways: names that Windows can hold come back from
// the UTF-8 side exactly as they were.
class BothWays : public ::testing::TestWithParam<Pair> {};

TEST_P(BothWays, ConvertsAndComesBack) {
  const Pair& pair = GetParam();
  EXPECT_EQ(to_utf16(pair.wtf8), pair.utf16);
  EXPECT_EQ(to_wtf8(pair.utf16), pair.wtf8);
}

// U+1F600 shows the pair arithmetic: less 0x10000 it is 0xF600, whose upper ten bits give 0xD800 +
// 0x3D = 0xD83D and lower ten 0xDC00 + 0x200 = 0xDE00. A literal is split before a "b" because
// \x80b would be read as one hex escape.
INSTANTIATE_TEST_SUITE_P(
    Wtf8, BothWays,
    ::testing::Values(
        Pair{"Empty", "", units({})},
        Pair{"Ascii", "C:\\Users\\ann",
             units({'C', ':', '\\', 'U', 's', 'e', 'r', 's', '\\', 'a', 'n', 'n'})},
        Pair{"TwoAndThreeBytes", "\xC3\xA9\xE4\xB8\xAD", units({0xE9, 0x4E2D})},
        Pair{"LargestBmpCharacter", "\xEF\xBF\xBF", units({0xFFFF})},
        Pair{"SurrogatePairIsOneFourByteCharacter", "\xF0\x9F\x98\x80", units({0xD83D, 0xDE00})},
        Pair{"LastCodePoint", "\xF4\x8F\xBF\xBF", units({0xDBFF, 0xDFFF})},
        Pair{"LoneHighSurrogate",
             "a\xED\xA0\x80"
             "b",
             units({'a', 0xD800, 'b'})},
        Pair{"LoneLowSurrogate", "\xED\xBF\xBF", units({0xDFFF})},
        Pair{"HighSurrogateAtTheEnd", "x\xED\xAF\xBF", units({'x', 0xDBFF})},
        Pair{"LowBeforeHighStaysTwoLoneOnes", "\xED\xB0\x80\xED\xA0\x80", units({0xDC00, 0xD800})},
        Pair{"HighSurrogateBeforeAnOrdinaryCharacter", "\xED\xA0\x80\xC3\xA9",
             units({0xD800, 0xE9})}),
    [](const ::testing::TestParamInfo<Pair>& info) { return std::string(info.param.name); });

struct Malformed {
  const char* name;
  std::string bytes;
  std::wstring utf16;
};

// Bytes that are neither UTF-8 nor a surrogate's WTF-8 form: each byte that
// cannot start a character becomes U+FFFD, as Windows' own converter does.
class MalformedBytes : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedBytes, BecomeReplacementCharacters) {
  EXPECT_EQ(to_utf16(GetParam().bytes), GetParam().utf16);
}

// The count is per byte, even where bytes begin a character correctly: the truncated E4 B8 gives
// two U+FFFD, not one.
INSTANTIATE_TEST_SUITE_P(
    Wtf8, MalformedBytes,
    ::testing::Values(Malformed{"StrayContinuation",
                                "a\x80"
                                "b",
                                units({'a', 0xFFFD, 'b'})},
                      Malformed{"OverlongSlash", "\xC0\xAF", units({0xFFFD, 0xFFFD})},
                      Malformed{"OverlongThreeBytes", "\xE0\x80\xAF",
                                units({0xFFFD, 0xFFFD, 0xFFFD})},
                      Malformed{"Truncated", "\xE4\xB8", units({0xFFFD, 0xFFFD})},
                      Malformed{"BrokenByAnAsciiByte",
                                "\xE4"
                                "a",
                                units({0xFFFD, 'a'})},
                      Malformed{"AboveTheLastCodePoint", "\xF4\x90\x80\x80",
                                units({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})},
                      Malformed{"InvalidLeadByte", "\xFF", units({0xFFFD})}),
    [](const ::testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvox::platform
