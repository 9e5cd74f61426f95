#include "app/arguments.h"

#include <gtest/gtest.h>

#include <tuple>

namespace tarvox::app {
namespace {

json::Value parse(std::string_view text) { return json::parse(text).value(); }

enum class Command { NoArguments, Discovery, Selection, Restore, ConnectionTest };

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
    case Command::ConnectionTest: return drop(decode_connection_test_arguments(args));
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
                   "参数无效：缺少 args.reviewId。"},
        DecodeCase{"TestOfAClient", Command::ConnectionTest, R"({"client":"claude-vscode"})", nullptr},
        DecodeCase{"TestOfADiscovery", Command::ConnectionTest,
                   R"({"discoveryId":"a-1","model":"m"})", nullptr},
        DecodeCase{"TestOfBothForms", Command::ConnectionTest,
                   R"({"client":"codex","discoveryId":"a-1","model":"m"})",
                   "参数无效：args 含有多余的键。"},
        DecodeCase{"TestWithoutModel", Command::ConnectionTest, R"({"discoveryId":"a-1"})",
                   "参数无效：缺少 args.model。"},
        DecodeCase{"TestOfAnUnknownClient", Command::ConnectionTest, R"({"client":"cursor"})",
                   "参数无效：args.client 不是已知的客户端。"}),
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

// ---- the encoders: what the terminal commands and the tests send ------------

auto fields(const DiscoveryInput& input) {
  return std::tie(input.client, input.api_key, input.base_url);
}
auto fields(const SelectionInput& input) {
  return std::tie(input.discovery_id, input.selected_models, input.default_model);
}
auto fields(const RestoreArgs& args) {
  return std::tie(args.client, args.review_id, args.overwrite_modified);
}
auto fields(const ConnectionTestInput& input) {
  return std::tie(input.client, input.discovery_id, input.model);
}

template <class Value, class Decode>
void expect_round_trip(const Value& value, Decode decode, const json::Value& encoded) {
  const auto decoded = decode(encoded);
  ASSERT_TRUE(decoded.has_value()) << decoded.error() << " in " << encoded.dump();
  EXPECT_TRUE(fields(*decoded) == fields(value)) << encoded.dump();
}

TEST(EncodeTest, EveryClientDecodesToItself) {
  for (const Client client : kAllClients) {
    SCOPED_TRACE(wire_id(client));
    const DiscoveryInput discovery{client, "sk-x", "https://a"};
    expect_round_trip(discovery, decode_discovery_arguments, encode_discovery_arguments(discovery));
    const RestoreArgs restore{client, "r-1", true};
    expect_round_trip(restore, decode_restore_arguments, encode_restore_arguments(restore));
    const ConnectionTestInput test{client, {}, {}};
    expect_round_trip(test, decode_connection_test_arguments, encode_connection_test_arguments(test));
  }
  const ConnectionTestInput before_import{std::nullopt, "a-1", "模型 \"m\""};
  expect_round_trip(before_import, decode_connection_test_arguments,
                    encode_connection_test_arguments(before_import));
}

TEST(EncodeTest, ValuesComeBackAsTheyWere) {
  // Untrimmed text, non-ASCII and quotes stay as given: checking them is the
  // handlers' work, not the transport's.
  for (const DiscoveryInput& input :
       {DiscoveryInput{Client::Codex, " sk-x ", " https://a "},
        DiscoveryInput{Client::Claude, "", ""},
        DiscoveryInput{Client::ClaudeVscode, "sk-\"引号\"", "https://中转.example/v1"}}) {
    expect_round_trip(input, decode_discovery_arguments, encode_discovery_arguments(input));
  }
  for (const SelectionInput& input :
       {SelectionInput{"a-1", {"z", "a", "m"}, "a"}, SelectionInput{"", {}, ""},
        SelectionInput{"a-2", {"m", "m"}, "not selected"}}) {
    expect_round_trip(input, decode_selection_arguments, encode_selection_arguments(input));
  }
  for (const RestoreArgs& args : {RestoreArgs{Client::CodexDesktop, "r", false},
                                  RestoreArgs{Client::ClaudeDesktop, "", true}}) {
    expect_round_trip(args, decode_restore_arguments, encode_restore_arguments(args));
  }
}

}  // namespace
}  // namespace tarvox::app
