#include "app/arguments.h"

#include <gtest/gtest.h>

namespace tarvox::app {
namespace {

json::Value parse(std::string_view text) { return json::parse(text).value(); }

enum class Command { NoArguments, Discovery, Selection, Restore };

struct DecodeCase {
  const char* name;
  Command command;
  const char* args;
  const char* error;  // nullptr: decodes
};

Status decode(Command command, const json::Value& args) {
  auto drop = [](const auto& result) -> Status {
    if (!result) return fail(result.error());
    return {};
  };
  switch (command) {
    case Command::NoArguments: return decode_no_arguments(args);
    case Command::Discovery: return drop(decode_discovery_arguments(args));
    case Command::Selection: return drop(decode_selection_arguments(args));
    case Command::Restore: return drop(decode_restore_arguments(args));
  }
  return {};
}

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, AcceptsExactlyTheListedKeys) {
  const DecodeCase& c = GetParam();
  const Status decoded = decode(c.command, parse(c.args));
  if (c.error == nullptr) {
    EXPECT_TRUE(decoded.has_value()) << decoded.error();
  } else {
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error(), c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeTest,
    ::testing::Values(
        DecodeCase{"NoArguments", Command::NoArguments, "{}", nullptr},
        DecodeCase{"UnexpectedArgument", Command::NoArguments, R"({"x":1})",
                   "参数无效：args 含有多余的键。"},
        DecodeCase{"Discovery", Command::Discovery,
                   R"({"input":{"client":"codex","apiKey":"sk-x","baseUrl":"https://a"}})", nullptr},
        DecodeCase{"DiscoveryWithoutBaseUrl", Command::Discovery,
                   R"({"input":{"client":"codex","apiKey":"sk-x"}})",
                   "参数无效：缺少 input.baseUrl。"},
        DecodeCase{"DiscoveryWithExtraKey", Command::Discovery,
                   R"({"input":{"client":"codex","apiKey":"sk-x","baseUrl":"https://a","x":1}})",
                   "参数无效：input 含有多余的键。"},
        DecodeCase{"CapitalisedClient", Command::Discovery,
                   R"({"input":{"client":"Codex","apiKey":"sk-x","baseUrl":"https://a"}})",
                   "参数无效：input.client 不是已知的客户端。"},
        DecodeCase{"KeyAsNumber", Command::Discovery,
                   R"({"input":{"client":"claude","apiKey":5,"baseUrl":"https://a"}})",
                   "参数无效：input.apiKey 的类型不对。"},
        DecodeCase{"InputNotObject", Command::Discovery, R"({"input":"x"})",
                   "参数无效：input 必须是 JSON 对象。"},
        DecodeCase{"InputMissing", Command::Discovery, R"({})", "参数无效：缺少 args.input。"},
        DecodeCase{"Selection", Command::Selection,
                   R"({"input":{"discoveryId":"a-1","selectedModels":["m"],"defaultModel":"m"}})",
                   nullptr},
        DecodeCase{"SelectedModelsAsString", Command::Selection,
                   R"({"input":{"discoveryId":"a-1","selectedModels":"m","defaultModel":"m"}})",
                   "参数无效：input.selectedModels 的类型不对。"},
        DecodeCase{"SelectedModelsWithNumber", Command::Selection,
                   R"({"input":{"discoveryId":"a-1","selectedModels":["m",1],"defaultModel":"m"}})",
                   "参数无效：input.selectedModels 的类型不对。"},
        DecodeCase{"Restore", Command::Restore,
                   R"({"client":"codex-desktop","reviewId":"r","overwriteModified":false})", nullptr},
        DecodeCase{"RestoreFlagAsString", Command::Restore,
                   R"({"client":"codex","reviewId":"r","overwriteModified":"false"})",
                   "参数无效：args.overwriteModified 的类型不对。"},
        DecodeCase{"RestoreWithoutReviewId", Command::Restore,
                   R"({"client":"codex","overwriteModified":true})",
                   "参数无效：缺少 args.reviewId。"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeValuesTest, DiscoveryInputCarriesTheValues) {
  auto input = decode_discovery_arguments(
      parse(R"({"input":{"baseUrl":" https://a ","apiKey":" sk-x ","client":"claude-desktop"}})"));
  ASSERT_TRUE(input.has_value());
  EXPECT_EQ(input->client, Client::ClaudeDesktop);
  EXPECT_EQ(input->api_key, " sk-x ");
  EXPECT_EQ(input->base_url, " https://a ");
}

TEST(DecodeValuesTest, SelectionKeepsThePageOrder) {
  auto input = decode_selection_arguments(parse(
      R"({"input":{"discoveryId":"a-1","selectedModels":["z","a","m"],"defaultModel":"a"}})"));
  ASSERT_TRUE(input.has_value());
  EXPECT_EQ(input->selected_models, (std::vector<std::string>{"z", "a", "m"}));
  EXPECT_EQ(input->default_model, "a");
}

}  // namespace
}  // namespace tarvox::app
