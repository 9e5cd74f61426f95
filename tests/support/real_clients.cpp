#include "support/real_clients.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "formats/json/json.h"

namespace tarvox::testing {

std::string clients_file(const std::string& relative) {
  return std::string(TARVOX_SOURCE_DIR) + "/tests/clients/" + relative;
}

std::optional<std::string> clients_unavailable(const std::string& program,
                                               const std::optional<std::string>& refusal) {
  if (refusal) return refusal;
  if (!std::filesystem::exists(program)) return "no " + program + ": run scripts/bootstrap";
  return std::nullopt;
}

std::string claude_program() {
  return clients_file("node_modules/@anthropic-ai/claude-code-linux-x64/claude");
}

std::string codex_program() { return clients_file("node_modules/.bin/codex"); }

std::optional<std::string> linux_clients_unavailable(const std::optional<std::string>& refusal) {
  for (const std::string& program : {claude_program(), codex_program()}) {
    if (auto reason = clients_unavailable(program, refusal)) return reason;
  }
  return std::nullopt;
}

void skip_for(const std::string& reason) {
  const char* required = std::getenv("TARVOX_REQUIRE_CLIENTS");
  if (required != nullptr && std::string_view(required) == "1") FAIL() << reason;
  GTEST_SKIP() << reason;
}

const std::vector<std::pair<std::string, std::string>>& quiet_claude() {
  static const std::vector<std::pair<std::string, std::string>> variables = {
      {"DISABLE_AUTOUPDATER", "1"},
      {"DISABLE_TELEMETRY", "1"},
      {"DISABLE_ERROR_REPORTING", "1"},
      {"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1"}};
  return variables;
}

const std::vector<std::string>& quiet_codex() {
  static const std::vector<std::string> options = {
      "-c", "analytics.enabled=false", "-c", "feedback.enabled=false",
      "-c", "check_for_update_on_startup=false"};
  return options;
}

void expect_asked(const std::vector<RecordedRequest>& requests, const std::string& key,
                  const std::string& model, const std::set<std::string>& models) {
  ASSERT_FALSE(requests.empty()) << "no request";
  std::vector<std::string> asked;
  for (const RecordedRequest& request : requests) {
    EXPECT_EQ(masked(request.header("authorization"), key), "Bearer {KEY}");
    asked.push_back(request.model());
  }
  EXPECT_THAT(asked, ::testing::Each(::testing::AnyOfArray(models.begin(), models.end())));
  EXPECT_THAT(asked, ::testing::Contains(model));
}

std::vector<std::string> codex_listing(const std::string& output) {
  std::vector<std::string> slugs;
  const auto catalog = json::parse(output);
  if (!catalog || !catalog->is_object() || !(*catalog)["models"].is_array()) return slugs;
  for (const json::Value& model : (*catalog)["models"]) {
    slugs.push_back(model.is_object() ? model.value("slug", "") : "");
  }
  return slugs;
}

std::string masked(std::string text, const std::string& key) {
  for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
    text.replace(at, key.size(), "{KEY}");
  }
  return text;
}

}  // namespace tarvox::testing
