// Terminal columns for tables that mix Chinese and ASCII text.

#include "shell/cli/text_table.h"

#include <gtest/gtest.h>

namespace tarvox::shell::cli {
namespace {

TEST(TextTableTest, ChineseCharactersTakeTwoColumns) {
  EXPECT_EQ(display_width("abc"), 3U);
  EXPECT_EQ(display_width("版本"), 4U);
  EXPECT_EQ(display_width("（尚未创建）"), 12U);
  EXPECT_EQ(display_width("sk-…"), 4U);
  EXPECT_EQ(format_table({{"客户端", "版本"}, {"codex-desktop", "-"}, {"a", "1.0"}}),
            "客户端         版本\n"
            "codex-desktop  -\n"
            "a              1.0\n");
}

}  // namespace
}  // namespace tarvox::shell::cli
