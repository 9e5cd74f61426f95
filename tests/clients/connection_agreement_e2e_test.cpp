// `tarvox-connect test` against the real Claude Code and Codex (pinned in
// tests/clients): for each way the station answers, the verdict of the test
// and the client's own success or failure agree, and the test's request has
// the client's path, query, identity headers and body shape. Each test runs
// in a network namespace of its own with only loopback up.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/json/json.h"
#include "support/client_station.h"
#include "support/process.h"
#include "support/real_client_test.h"
#include "support/real_clients.h"

namespace tarvox {
namespace {

using testing::ClientAnswer;
using testing::ProcessOutput;
using testing::RecordedRequest;

constexpr const char* kKey = "sk-test-agreement-2c4d";
constexpr const char* kCatalog = R"({"data":[{"id":"claude-relay-main"},{"id":"gpt-relay-main"}]})";

struct Edition {
  const char* client;
  const char* model;
  const char* path;
};

const Edition kClaude{"claude", "claude-relay-main", "/v1/messages"};
const Edition kCodex{"codex", "gpt-relay-main", "/v1/responses"};

class ConnectionAgreementTest : public testing::RealClientTest {
 protected:
  ConnectionAgreementTest() : RealClientTest(kCatalog, kKey) {}

  void import(const Edition& edition) const {
    const ProcessOutput imported =
        connect({"import", "--client", edition.client, "--station", station_.base_url(), "--models",
                 edition.model, "--default", edition.model, "--yes"});
    ASSERT_EQ(imported.exit_code, 0) << shown(imported);
  }

  // The client's own run, bounded in time: it worked when it ended well and
  // printed the station's text.
  bool client_works(const Edition& edition) const {
    const bool claude = std::string_view(edition.client) == "claude";
    std::vector<std::string> arguments = {"-p", "Say hello."};
    if (!claude) {
      arguments = testing::quiet_codex();
      arguments.insert(arguments.end(), {"exec", "--skip-git-repo-check", "Say hello."});
    }
    const std::string program = claude ? testing::claude_program() : testing::codex_program();
    const ProcessOutput output = run_client(program, arguments, "120");
    return output.exit_code == 0 &&
           output.out.find(testing::ClientStation::kAnswer) != std::string::npos;
  }
};

// Codex retries a stream that fails or is refused with 429 or 5xx for
// minutes; those answers are left to the in-process tests.
TEST_F(ConnectionAgreementTest, TheTestAndTheClientAgreeOnEachAnswer) {
  const std::vector<std::pair<ClientAnswer, const char*>> answers = {
      {ClientAnswer::Text, "text"},
      {ClientAnswer::KeyRefused, "key refused"},
      {ClientAnswer::PathMissing, "path missing"},
      {ClientAnswer::ModelRefused, "model refused"},
      {ClientAnswer::NoText, "no text"},
  };
  for (const Edition& edition : {kClaude, kCodex}) {
    ASSERT_NO_FATAL_FAILURE(import(edition));
    for (const auto& [answer, what] : answers) {
      SCOPED_TRACE(std::string(edition.client) + ", " + what);
      station_.answer_with(answer);
      const ProcessOutput tested = connect({"test", "--client", edition.client});
      EXPECT_EQ(tested.exit_code == 0, client_works(edition)) << shown(tested);
      EXPECT_EQ(tested.exit_code == 0, answer == ClientAnswer::Text) << shown(tested);
    }
  }
}

// `codex exec`, the only Codex a test can run, names itself codex_exec where
// the interactive terminal client, which the test speaks as, says codex_cli_rs.
std::string as_interactive(std::string value) {
  constexpr std::string_view kExec = "codex_exec";
  if (value.starts_with(kExec)) value.replace(0, kExec.size(), "codex_cli_rs");
  return value;
}

// The names and values by which a station tells the client apart.
std::vector<std::string> identity(const RecordedRequest& request) {
  std::vector<std::string> lines;
  for (const char* name : {"user-agent", "anthropic-version", "anthropic-beta", "x-app", "originator",
                           "accept", "content-type"}) {
    std::string value = as_interactive(request.header(name));
    // Claude Code names its entry point, Codex its system and terminal after the version.
    if (std::string_view(name) == "user-agent") value = value.substr(0, value.find(' '));
    lines.push_back(std::string(name) + ": " + value);
  }
  lines.push_back("authorization: " + testing::masked(request.header("authorization"), kKey));
  return lines;
}

std::vector<std::string> top_level_keys(const RecordedRequest& request) {
  std::vector<std::string> keys;
  const auto body = json::parse(request.body);
  if (body && body->is_object()) {
    for (const auto& [key, value] : body->items()) keys.push_back(key);
  }
  return keys;
}

TEST_F(ConnectionAgreementTest, TheTestSendsWhatTheClientSends) {
  station_.answer_with(ClientAnswer::Text);
  for (const Edition& edition : {kClaude, kCodex}) {
    SCOPED_TRACE(edition.client);
    ASSERT_NO_FATAL_FAILURE(import(edition));
    std::size_t before = station_.count();
    ASSERT_TRUE(client_works(edition));
    const std::vector<RecordedRequest> by_client = station_.requests_to("POST", edition.path, before);
    before = station_.count();
    const ProcessOutput tested = connect({"test", "--client", edition.client});
    ASSERT_EQ(tested.exit_code, 0) << shown(tested);
    const std::vector<RecordedRequest> by_test = station_.requests_to("POST", edition.path, before);
    ASSERT_FALSE(by_client.empty());
    ASSERT_EQ(by_test.size(), 1u);
    const RecordedRequest& ours = by_test.front();
    const RecordedRequest& theirs = by_client.front();

    EXPECT_EQ(identity(ours), identity(theirs));
    EXPECT_EQ(ours.model(), theirs.model());
    // Every member of ours is one the client sends too.
    const std::vector<std::string> their_keys = top_level_keys(theirs);
    for (const std::string& key : top_level_keys(ours)) {
      if (key == "max_output_tokens") continue;  // the client sets no limit; ours is small
      EXPECT_THAT(their_keys, ::testing::Contains(key)) << key;
    }
  }
}

}  // namespace
}  // namespace tarvox
