// The selection check that stands between a discovery and an import.

#include <gtest/gtest.h>

#include "app/validate_selection.h"

namespace tarvox::app {
namespace {

constexpr const char* kCount = "请勾选 1–200 个需要导入的模型。";
constexpr const char* kUnknown = "所选模型不在本次密钥返回的目录中，或存在重复选择。请重新获取模型。";
constexpr const char* kDefault = "请从已勾选模型中指定一个默认模型。";

std::vector<std::string> ids(int count, const std::string& prefix = "m") {
  std::vector<std::string> out;
  for (int i = 1; i <= count; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

DiscoveryRecord discovery_of(Client client, int model_count = 300) {
  DiscoveryRecord record;
  record.id = "1-1";
  record.api_key = "sk-test-selection-0001";
  record.base_url = "https://relay.example";
  for (const std::string& id : ids(model_count)) record.models.push_back({id, id});
  record.catalog = json::parse(R"({"data":[{"id":"m1","context_window":200000}]})").value();
  record.client = client;
  return record;
}

struct Case {
  const char* name;
  std::vector<std::string> selected;
  std::string default_model;
  const char* message;  // none: accepted
};

TEST(ValidateSelectionTest, TheFirstFailingRuleDecides) {
  const std::vector<Case> cases = {
      {"nothing selected", {}, "m1", kCount},
      {"201 selected", ids(201), "m1", kCount},
      {"201 unknown ids: the count comes first", ids(201, "x"), "x1", kCount},
      {"exactly 200", ids(200), "m200", nullptr},
      {"one", {"m7"}, "m7", nullptr},
      {"an id twice", {"m1", "m2", "m1"}, "m1", kUnknown},
      {"an id with surrounding spaces", {" m1"}, " m1", kUnknown},
      {"an id in another case", {"M1"}, "M1", kUnknown},
      {"an id not in the catalog", {"m1", "m999"}, "m1", kUnknown},
      {"a catalog model that is not selected as default", {"m1", "m2"}, "m3", kDefault},
      {"an empty default", {"m1"}, "", kDefault},
  };
  const DiscoveryRecord discovery = discovery_of(Client::Claude);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    auto plan = validate_selection(discovery, {"1-1", test.selected, test.default_model});
    if (test.message) {
      ASSERT_FALSE(plan);
      EXPECT_EQ(plan.error(), test.message);
    } else {
      ASSERT_TRUE(plan) << plan.error();
      EXPECT_EQ(plan->selected_models, test.selected);
      EXPECT_EQ(plan->default_model, test.default_model);
    }
  }
}

TEST(ValidateSelectionTest, ThePlanCarriesTheDiscoveryAndLeavesItIntact) {
  const DiscoveryRecord discovery = discovery_of(Client::ClaudeDesktop);
  auto plan = validate_selection(discovery, {"1-1", {"m2", "m1"}, "m1"});
  ASSERT_TRUE(plan) << plan.error();
  EXPECT_TRUE(plan->api_key == discovery.api_key);
  EXPECT_EQ(plan->base_url, "https://relay.example");
  EXPECT_EQ(plan->client, Client::ClaudeDesktop);
  EXPECT_EQ(plan->selected_models, (std::vector<std::string>{"m2", "m1"}));
  EXPECT_FALSE(plan->catalog);
  EXPECT_EQ(discovery.models.size(), 300u);
}

TEST(ValidateSelectionTest, CodexClientsGetTheCatalogFileText) {
  for (Client client : {Client::Codex, Client::CodexDesktop}) {
    auto plan = validate_selection(discovery_of(client), {"1-1", {"m1", "m2"}, "m2"});
    ASSERT_TRUE(plan) << plan.error();
    ASSERT_TRUE(plan->catalog);
    const json::Value catalog = json::parse(*plan->catalog).value();
    ASSERT_EQ(catalog["models"].size(), 2u);
    EXPECT_EQ(catalog["models"][0]["slug"], "m1");
    // The station's own figures reach the entry.
    EXPECT_EQ(catalog["models"][0]["context_window"], 200000);
    EXPECT_EQ(catalog["models"][1]["priority"], 1);
  }
}

}  // namespace
}  // namespace tarvox::app
