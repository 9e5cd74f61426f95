// The real Claude Code and Codex (pinned in tests/clients, installed there by
// scripts/bootstrap) after an import and a restore by the terminal interface:
// what they send to a station on 127.0.0.1, and that they stop sending it
// after a restore. Each test runs in a network namespace of its own with only
// loopback up, so no byte of theirs leaves the machine, and each client run is
// bounded in time. Each starts from a fresh home and sets none of the clients'
// own variables for stations, keys, models or configuration folders.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/client_station.h"
#include "support/process.h"
#include "support/real_client_test.h"
#include "support/real_clients.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

using testing::ProcessOutput;
using testing::RecordedRequest;
using ::testing::HasSubstr;

constexpr const char* kKey = "sk-test-real-clients-5f29";
constexpr const char* kCatalog =
    R"({"data":[{"id":"claude-relay-main"},{"id":"claude-relay-alt"},{"id":"claude-opus-4-1"},)"
    R"({"id":"gpt-relay-main"},{"id":"gpt-relay-alt"}]})";
constexpr const char* kNoChange = "配置已是最新，无需更改。";
constexpr const char* kModifiedSinceImport = "导入后的配置有新改动。请确认备份当前配置后再恢复。";

constexpr const char* kTimeLimitSeconds = "240";
constexpr const char* kRestoredTimeLimitSeconds = "40";

class ClientsE2eTest : public testing::RealClientTest {
 protected:
  ClientsE2eTest() : RealClientTest(kCatalog, kKey) {}

  void import(const std::string& client, const std::string& models, const std::string& chosen,
              const std::string& expected_text = "已导入 ") const {
    const ProcessOutput imported = connect({"import", "--client", client, "--station",
                                            station_.base_url(), "--models", models, "--default",
                                            chosen, "--yes"});
    ASSERT_EQ(imported.exit_code, 0) << shown(imported);
    EXPECT_THAT(imported.out, HasSubstr(expected_text)) << shown(imported);
  }

  ProcessOutput client(const std::string& program, const std::vector<std::string>& arguments) const {
    return run_client(program, arguments, time_limit_);
  }

  ProcessOutput claude(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"-p", "Say hello."});
    return client(testing::claude_program(), arguments);
  }

  ProcessOutput codex(std::vector<std::string> arguments) const {
    const std::vector<std::string>& quiet = testing::quiet_codex();
    arguments.insert(arguments.begin(), quiet.begin(), quiet.end());
    return client(testing::codex_program(), arguments);
  }

  ProcessOutput codex_exec(std::vector<std::string> options) const {
    options.insert(options.begin(), "exec");
    options.insert(options.end(), {"--skip-git-repo-check", "Say hello."});
    return codex(options);
  }

  // The requests to POST `path` after the first `since` of all.
  std::vector<RecordedRequest> posts(const std::string& path, std::size_t since) const {
    return station_.requests_to("POST", path, since);
  }

  std::size_t seen() const { return station_.count(); }

  // `run` starts a client that ends well with the station's answer on its
  // output, having asked the station at POST `path` (see expect_asked).
  void expect_answered(const std::function<ProcessOutput()>& run, const std::string& path,
                       const std::string& model, const std::set<std::string>& models) const {
    const std::size_t before = seen();
    const ProcessOutput output = run();
    ASSERT_EQ(output.exit_code, 0) << shown(output);
    EXPECT_THAT(output.out, HasSubstr(testing::ClientStation::kAnswer)) << shown(output);
    testing::expect_asked(posts(path, before), kKey, model, models);
  }

  std::optional<std::string> file(const std::string& relative) const {
    return testing::read_file(home_.at(relative));
  }

  // The file holds `expected` (none: it is absent); a failure shows it with
  // the key masked.
  void expect_file(const std::string& relative, const std::optional<std::string>& expected) const {
    const std::optional<std::string> now = file(relative);
    EXPECT_TRUE(now == expected) << relative << " is now:\n"
                                 << (now ? masked_key(*now) : std::string("(absent)"));
  }

  // Seconds a client run may take.
  const char* time_limit_ = kTimeLimitSeconds;
};

TEST_F(ClientsE2eTest, ClaudeCodeAsksTheStationWithTheKeyAndTheChosenModels) {
  const std::set<std::string> imported = {"claude-relay-main", "claude-relay-alt"};
  ASSERT_NO_FATAL_FAILURE(import("claude", "claude-relay-main,claude-relay-alt", "claude-relay-main"));
  // Claude Code sends the settings' token as a bearer token.
  expect_answered([&] { return claude({}); }, "/v1/messages", "claude-relay-main", imported);

  // Importing the same selection again changes nothing, and the client still
  // takes the other imported model when asked for it.
  ASSERT_NO_FATAL_FAILURE(
      import("claude", "claude-relay-main,claude-relay-alt", "claude-relay-main", kNoChange));
  expect_answered([&] { return claude({"--model", "claude-relay-alt"}); }, "/v1/messages",
                  "claude-relay-alt", imported);
}

TEST_F(ClientsE2eTest, CodexAsksTheStationWithTheKeyAndTheChosenModels) {
  const std::set<std::string> imported = {"gpt-relay-main", "gpt-relay-alt"};
  ASSERT_NO_FATAL_FAILURE(import("codex", "gpt-relay-main,gpt-relay-alt", "gpt-relay-main"));
  expect_answered([&] { return codex_exec({}); }, "/v1/responses", "gpt-relay-main", imported);

  ASSERT_NO_FATAL_FAILURE(import("codex", "gpt-relay-main,gpt-relay-alt", "gpt-relay-main", kNoChange));
  // The strict reading refuses keys this version does not know.
  expect_answered([&] { return codex_exec({"--strict-config", "-m", "gpt-relay-alt"}); },
                  "/v1/responses", "gpt-relay-alt", imported);

  // The client's own listing: the catalog file that config.toml names.
  const ProcessOutput listing = codex({"debug", "models"});
  ASSERT_EQ(listing.exit_code, 0) << shown(listing);
  EXPECT_EQ(testing::codex_listing(listing.out),
            (std::vector<std::string>{"gpt-relay-main", "gpt-relay-alt"}))
      << shown(listing);
}

struct RestoreCase {
  const char* client;
  const char* models;
  std::map<std::string, std::string> originals;  // below the home
  std::vector<std::string> made_by_import;        // below the home
};

TEST_F(ClientsE2eTest, AfterARestoreTheClientsNoLongerReachTheStation) {
  const std::vector<RestoreCase> cases = {
      {"claude",
       "claude-relay-main",
       {{".claude/settings.json",
         "{\n  \"permissions\": { \"allow\": [\"Bash(ls:*)\"] },\n  \"model\": \"sonnet\"\n}\n"}},
       {}},
      {"codex",
       "gpt-relay-main",
       {{".codex/config.toml", "# mine\nmodel = \"o3\"\n"},
        {".codex/auth.json", R"({"OPENAI_API_KEY":"sk-test-older-key"})"}},
       {".codex/tarvox-models.json"}},
  };
  for (const RestoreCase& test : cases) {
    SCOPED_TRACE(test.client);
    for (const auto& [relative, text] : test.originals) testing::write_file(home_.at(relative), text);
    ASSERT_NO_FATAL_FAILURE(import(test.client, test.models, test.models));
    const auto run = [&] {
      return std::string_view(test.client) == "claude" ? claude({}) : codex_exec({});
    };
    std::size_t before = seen();
    const ProcessOutput reached = run();
    EXPECT_EQ(reached.exit_code, 0) << shown(reached);
    EXPECT_GT(seen(), before) << shown(reached);

    const ProcessOutput restored = connect({"restore", "--client", test.client, "--yes"});
    ASSERT_EQ(restored.exit_code, 0) << shown(restored);
    for (const auto& [relative, text] : test.originals) expect_file(relative, text);
    for (const std::string& relative : test.made_by_import) expect_file(relative, std::nullopt);

    // The station's own log, not the client's error, shows where it went.
    // Without a network Codex waits for one without end: what it sends
    // first, it sends within the shorter limit.
    before = seen();
    time_limit_ = kRestoredTimeLimitSeconds;
    const ProcessOutput after = run();
    time_limit_ = kTimeLimitSeconds;
    EXPECT_EQ(seen(), before) << shown(after);
  }
}

// Claude Code, on its first start, writes a legacy model name in its settings
// as the alias it now uses, and writes the whole file in its own layout: the
// file is no longer as the import left it, so a plain restore asks for the
// overwrite confirmation, and the confirmed one brings the original back.
TEST_F(ClientsE2eTest, ClaudeCodeRewritingItsSettingsMakesTheRestoreAskFirst) {
  const std::string original = "{\n  \"theme\": \"dark\"\n}\n";
  testing::write_file(home_.at(".claude/settings.json"), original);
  ASSERT_NO_FATAL_FAILURE(import("claude", "claude-opus-4-1,claude-relay-alt", "claude-opus-4-1"));
  const std::optional<std::string> imported = file(".claude/settings.json");

  const ProcessOutput answered = claude({});
  ASSERT_EQ(answered.exit_code, 0) << shown(answered);
  const std::optional<std::string> rewritten = file(".claude/settings.json");
  ASSERT_TRUE(rewritten != imported) << "Claude Code left its settings as imported";

  const ProcessOutput refused = connect({"restore", "--client", "claude", "--yes"});
  EXPECT_EQ(refused.exit_code, 1) << shown(refused);
  EXPECT_THAT(refused.err, HasSubstr(kModifiedSinceImport)) << shown(refused);
  expect_file(".claude/settings.json", rewritten);

  const ProcessOutput confirmed =
      connect({"restore", "--client", "claude", "--yes", "--overwrite-modified"});
  ASSERT_EQ(confirmed.exit_code, 0) << shown(confirmed);
  expect_file(".claude/settings.json", original);
}

}  // namespace
}  // namespace tarvox
