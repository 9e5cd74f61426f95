// Restores through the real executable's --stdio bridge, after imports made
// the same way against a fake station on 127.0.0.1: every file back byte for
// byte, created files gone again, the record removed, the replaced texts kept.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storage/file_kind.h"
#include "support/bridge_session.h"
#include "support/child_process.h"
#include "support/fake_station.h"
#include "support/station_home.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

using testing::BridgeSession;

constexpr const char* kKey = "sk-test-e2e-restore-5c2a";
constexpr const char* kCatalog =
    R"({"data":[{"id":"claude-sonnet-4-5","display_name":"Sonnet"},{"id":"gpt-5","context_window":400000}]})";

// Every file an import may touch, absent ones as none.
using Snapshot = std::map<FileKind, std::optional<std::string>>;

class RestoreE2eTest : public ::testing::Test, protected testing::StationHome {
 protected:
  RestoreE2eTest() : StationHome(kCatalog) {}

  Snapshot snapshot() const {
    Snapshot files;
    for (const FileKind kind : kAllFileKinds)
      files[kind] = testing::read_file(path_of(locations, kind));
    return files;
  }

  void import(BridgeSession& bridge, const std::string& client, const std::string& model) {
    const std::string discovery = bridge.discover(client, kKey, station.base_url());
    ASSERT_FALSE(discovery.starts_with("error: ")) << discovery;
    const json::Value reply = bridge.import(discovery, {model}, model);
    ASSERT_TRUE(reply["ok"].get<bool>()) << reply["error"];
  }

  bool record_exists(Client client, RecordKind kind) const {
    return std::filesystem::exists(record_path(locations, client, kind));
  }
};

struct ClientCase {
  const char* client;
  const char* storage_id;
  const char* model;
  std::map<FileKind, std::string> existing;  // the other files do not exist before the import
};

TEST_F(RestoreE2eTest, EveryClientGetsEveryFileBackAfterAnImport) {
  const std::vector<ClientCase> cases = {
      {"claude",
       "claude",
       "claude-sonnet-4-5",
       {{FileKind::ClaudeSettings, "\xEF\xBB\xBF{\r\n  \"model\": \"opus\"\r\n}\r\n"}}},
      {"claude-vscode",
       "claude-vscode",
       "claude-sonnet-4-5",
       {{FileKind::ClaudeVscode,
         "// mine\n{\n  \"editor.fontSize\": 14, // big\n"
         "  \"claudeCode.disableLoginPrompt\": false, /* sign in */\n}\n"}}},
      {"claude-desktop",
       "claude-desktop",
       "claude-sonnet-4-5",
       {{FileKind::ClaudeDesktopProfile, "{\"inferenceProvider\":\"bedrock\"}"},
        {FileKind::ClaudeThreepConfig, "{\n  \"deploymentMode\": \"1p\"\n}\n"}}},
      {"codex",
       "codex",
       "gpt-5",
       {{FileKind::CodexConfig, "# mine\nmodel = \"o3\"\n"},
        {FileKind::CodexAuth, R"({"auth_mode":"chatgpt"})"}}},
      {"codex-desktop", "codex", "gpt-5", {{FileKind::CodexConfig, "model = \"o3\"\r\n"}}},
  };
  for (const ClientCase& test : cases) {
    SCOPED_TRACE(test.client);
    fresh_home();
    for (const auto& [kind, text] : test.existing)
      testing::write_file(path_of(locations, kind), text);
    const Snapshot before = snapshot();

    BridgeSession bridge(*home);
    ASSERT_NO_FATAL_FAILURE(import(bridge, test.client, test.model));
    const Snapshot imported = snapshot();
    ASSERT_TRUE(imported != before);

    const json::Value listed = bridge.restore_point(test.storage_id);
    ASSERT_EQ(listed["available"], true) << listed["error"];
    EXPECT_EQ(listed["pending"], false);
    const json::Value reply = bridge.restore(test.client, listed);
    ASSERT_TRUE(reply["ok"].get<bool>()) << reply["error"];
    const json::Value& result = reply["result"];
    EXPECT_EQ(result["client"], test.storage_id);
    EXPECT_EQ(result["restoredFiles"], listed["files"].size());
    EXPECT_EQ(result["wasPending"], false);

    EXPECT_TRUE(snapshot() == before);
    const Client storage = client_from_wire_id(test.storage_id).value();
    EXPECT_FALSE(record_exists(storage, RecordKind::Backup));
    EXPECT_EQ(bridge.restore_point(test.storage_id)["available"], false);

    // The copy lists every restored file with the text it had just before.
    const std::string copy_path = result["safetyBackupPath"].get<std::string>();
    EXPECT_TRUE(copy_path.starts_with(recovery_dir(locations) + "/" + test.storage_id + "-"));
    const json::Value copy = json::parse(testing::read_file(copy_path).value()).value();
    ASSERT_EQ(copy["files"].size(), listed["files"].size());
    for (const json::Value& file : copy["files"]) {
      const FileKind kind = kind_from_name(file["kind"].get<std::string>()).value();
      EXPECT_EQ(file["path"], path_of(locations, kind));
      EXPECT_TRUE(file["contents"] == json::Value(imported.at(kind).value())) << kind_name(kind);
    }
    EXPECT_EQ(bridge.transcript().find(kKey), std::string::npos);
  }
}

TEST_F(RestoreE2eTest, AnInterruptedImportIsRestoredFromItsPendingRecordThenFromTheBackup) {
  const std::string original = "# mine\nmodel = \"o3\"\n";
  testing::write_file(path_of(locations, FileKind::CodexConfig), original);
  const Snapshot before = snapshot();
  BridgeSession bridge(*home);
  ASSERT_NO_FATAL_FAILURE(import(bridge, "codex", "gpt-5"));
  const Snapshot imported = snapshot();

  testing::ChildProcess crashing(testing::helper_program("crash_after_pending"),
                                 {home->path(), "codex-desktop"});
  const int status = crashing.wait();
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  ASSERT_TRUE(record_exists(Client::Codex, RecordKind::Pending));

  const json::Value pending = bridge.restore_point("codex");
  ASSERT_EQ(pending["available"], true) << pending["error"];
  EXPECT_EQ(pending["pending"], true);
  const json::Value first = bridge.restore("codex-desktop", pending);
  ASSERT_TRUE(first["ok"].get<bool>()) << first["error"];
  EXPECT_EQ(first["result"]["wasPending"], true);
  EXPECT_EQ(first["result"]["client"], "codex");
  EXPECT_FALSE(record_exists(Client::Codex, RecordKind::Pending));
  EXPECT_TRUE(snapshot() == imported);

  const json::Value backup = bridge.restore_point("codex");
  ASSERT_EQ(backup["available"], true) << backup["error"];
  EXPECT_EQ(backup["pending"], false);
  const json::Value second = bridge.restore("codex", backup);
  ASSERT_TRUE(second["ok"].get<bool>()) << second["error"];
  EXPECT_EQ(second["result"]["wasPending"], false);
  EXPECT_TRUE(snapshot() == before);
  EXPECT_FALSE(record_exists(Client::Codex, RecordKind::Backup));
  EXPECT_EQ(testing::list_dir(recovery_dir(locations)).size(), 2U);
}

}  // namespace
}  // namespace tarvox
