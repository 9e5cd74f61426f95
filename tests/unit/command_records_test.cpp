#include "app/records.h"

#include <gtest/gtest.h>

namespace tarvox::app {
namespace {

std::string compact(const json::Value& value) { return json::write_compact(value).value(); }

TEST(RecordsTest, StatusKeepsKeyOrderAndWritesNullForUnknownVersion) {
  StatusResult status;
  status.clients.push_back(ClientStatus{
      .client = Client::CodexDesktop,
      .has_backup = true,
      .pending = false,
      .config_exists = true,
      .config_path = "/home/ann/.codex/config.toml",
      .compatibility = Compatibility{.installed = true, .version = {}, .warnings = {"w"}, .blocked = {}},
  });
  EXPECT_EQ(compact(to_json(status)),
            R"({"sandbox":false,"clients":[{"client":"codex-desktop","hasBackup":true,)"
            R"("pending":false,"configExists":true,"configPath":"/home/ann/.codex/config.toml",)"
            R"("compatibility":{"installed":true,"version":null,"warnings":["w"],"blocked":null}}]})");
}

TEST(RecordsTest, CompatibilityWithVersionAndBlockingReason) {
  const Compatibility compatibility{.installed = true,
                                    .version = "2.1.3",
                                    .warnings = {},
                                    .blocked = "blocked"};
  EXPECT_EQ(compact(to_json(compatibility)),
            R"({"installed":true,"version":"2.1.3","warnings":[],"blocked":"blocked"})");
}

TEST(RecordsTest, DiscoveryResultListsModelsInOrder) {
  const DiscoveryResult result{.discovery_id = "a-1",
                               .client = Client::Codex,
                               .base_url = "https://relay.example",
                               .models = {{"b", "B"}, {"a", "a"}}};
  EXPECT_EQ(compact(to_json(result)),
            R"({"discoveryId":"a-1","client":"codex","baseUrl":"https://relay.example",)"
            R"("models":[{"id":"b","name":"B"},{"id":"a","name":"a"}]})");
}

TEST(RecordsTest, ImportResultKeyOrder) {
  const ImportResult result{.client = Client::ClaudeVscode,
                            .model = "m1",
                            .selected_models = {"m1", "m2"},
                            .base_url = "https://relay.example",
                            .changed = true,
                            .config_path = "/p",
                            .next_steps = {"s"},
                            .warnings = {}};
  EXPECT_EQ(compact(to_json(result)),
            R"({"client":"claude-vscode","model":"m1","selectedModels":["m1","m2"],)"
            R"("baseUrl":"https://relay.example","changed":true,"configPath":"/p",)"
            R"("nextSteps":["s"],"warnings":[]})");
}

}  // namespace
}  // namespace tarvox::app
