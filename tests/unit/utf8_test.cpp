#include "util/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <string>
#include <utility>
#include <vector>

namespace tarvox::utf8 {
namespace {

struct Utf8Case {
  const char* name;
  std::string bytes;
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

// Each length's first and last code point, through both directions.
TEST(Utf8CodePoints, EncodeAndDecodeAtEveryLengthBoundary) {
  const std::vector<std::pair<char32_t, std::string>> cases = {
      {0x00, std::string(1, '\0')},     {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},             {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},        {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& [code_point, bytes] : cases) {
    std::string encoded = "<";
    append(encoded, code_point);
    EXPECT_EQ(encoded, "<" + bytes) << std::hex << static_cast<std::uint32_t>(code_point);
    std::size_t at = 1;
    EXPECT_EQ(decode_next(encoded, at), code_point) << std::hex << static_cast<std::uint32_t>(code_point);
    EXPECT_EQ(at, encoded.size()) << std::hex << static_cast<std::uint32_t>(code_point);
  }
}

}  // namespace
}  // namespace tarvox::utf8
