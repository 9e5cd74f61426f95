// What the terminal shows in place of API keys.

#include "util/key_mask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvox::shell::cli {
namespace {

TEST(KeyMaskTest, AtMostTheLastFourCharactersShow) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"sk-test-abcdefgh7f3a", "sk-…7f3a"},
      {"abcdefghijklmnop", "…mnop"},
      {"abcdefgh", "…gh"},  // a quarter of a short key
      {"abc", "…"},
      {"sk-密钥密钥密钥密钥密钥密钥尾巴末端", "sk-…尾巴末端"},  // characters, not bytes
      {"sk-", "[已隐藏]"},                                      // a mask never contains its key
  };
  for (const auto& [key, mask] : cases) EXPECT_EQ(key_mask(key), mask) << mask;
}

TEST(KeyMaskTest, EveryOccurrenceOfEveryKeyIsReplaced) {
  const std::vector<std::string> keys = {"sk-short-key-no-1234",
                                         "sk-short-key-no-1234-longer-5678"};
  EXPECT_EQ(mask_keys(std::string("a sk-short-key-no-1234 b sk-short-key-no-1234-longer-5678 "
                                  "sk-short-key-no-1234"),
                      keys),
            "a sk-…1234 b sk-…5678 sk-…1234");
  EXPECT_EQ(mask_keys(std::nullopt, keys), std::nullopt);
  EXPECT_EQ(mask_keys(std::string("no keys"), {}), "no keys");
  EXPECT_EQ(mask_keys(std::string("x"), {""}), "x");
}

}  // namespace
}  // namespace tarvox::shell::cli
