// The Windows console program's bridge under Wine, beside the Linux build: the
// same requests against the same fake station on 127.0.0.1 leave the same
// client files, byte for byte; a station whose certificate is outside the
// built-in roots never gets a request byte from either build; a relative
// location override ends start-up with its message.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "formats/json/json.h"
#include "support/bridge_session.h"
#include "support/fake_station.h"
#include "support/process.h"
#include "support/tls_recorder.h"
#include "support/wine_homes.h"
#include "support/wine_test.h"

namespace tarvox {
namespace {

using testing::BridgeSession;
using testing::TempHome;
using testing::TlsRecorder;

constexpr const char* kKey = "sk-test-wine-e2e-7d41";
constexpr const char* kConsoleProgram = "tarvox-connect.com";
constexpr const char* kUnreachable = "error: 无法连接 API，请检查网络、证书和 API 地址。";

// Each client once, in this order; restored in the opposite one, since the VS
// Code import changes the Claude Code settings after Claude Code's own import.
const std::vector<std::pair<std::string, std::string>> kImports = {
    {"claude", "claude-sonnet-4-5"},
    {"claude-vscode", "claude-sonnet-4-5"},
    {"claude-desktop", "claude-sonnet-4-5"},
    {"codex", "gpt-5"},
};

class WineBridgeTest : public testing::WineTest {
 protected:
  WineBridgeTest() {
    testing::serve_catalog(station.routes(), "/v1/models", testing::kTwoModelCatalog);
  }

  testing::FakeStation station;
};

json::Value discover_and_import(BridgeSession& bridge, const std::string& client,
                                const std::string& model, const std::string& base_url) {
  const std::string discovery = bridge.discover(client, kKey, base_url);
  EXPECT_FALSE(discovery.starts_with("error: ")) << discovery;
  return bridge.import(discovery, {model}, model);
}

json::Value restore_comparably(BridgeSession& bridge, const std::string& client,
                              const json::Value& point) {
  json::Value reply = bridge.restore(client, point);
  // Where each program keeps its recovery copy differs by nature.
  reply["result"].erase("safetyBackupPath");
  return reply;
}

TEST_F(WineBridgeTest, ImportsAndRestoresLeaveTheSameFilesAsTheLinuxBuild) {
  TempHome linux_home;
  TempHome windows_home;
  for (const auto& [relative, text] : testing::user_files()) {
    testing::write_file(linux_home.at(relative), text);
    testing::write_file(windows_home.at(relative), text);
  }
  const testing::HomeFiles before = testing::client_files(linux_home, kKey);
  const auto same_files = [&] {
    EXPECT_EQ(testing::windows_files_as_linux(windows_home, linux_home, kKey),
              testing::client_files(linux_home, kKey));
  };
  const auto mapped = [&](const json::Value& reply) {
    return testing::in_linux_home(reply, windows_home, linux_home);
  };

  BridgeSession on_linux(linux_home);
  const testing::Command windows_bridge = wine(windows().program(kConsoleProgram), {"--stdio"},
                                               testing::windows_locations(windows_home));
  BridgeSession on_windows(windows_bridge.argv, windows_bridge.environment);

  for (const auto& [client, model] : kImports) {
    SCOPED_TRACE("import " + client);
    json::Value linux_reply = discover_and_import(on_linux, client, model, station.base_url());
    ASSERT_EQ(linux_reply["ok"], true) << linux_reply["error"];
    EXPECT_EQ(mapped(discover_and_import(on_windows, client, model, station.base_url())),
              linux_reply);
    same_files();
  }
  for (auto it = kImports.rbegin(); it != kImports.rend(); ++it) {
    const std::string& client = it->first;
    SCOPED_TRACE("restore " + client);
    json::Value linux_point = on_linux.restore_point(client);
    json::Value windows_point = on_windows.restore_point(client);
    ASSERT_EQ(linux_point["available"], true) << linux_point["error"];
    EXPECT_EQ(mapped(windows_point["files"]), linux_point["files"]);
    json::Value linux_reply = restore_comparably(on_linux, client, linux_point);
    ASSERT_EQ(linux_reply["ok"], true) << linux_reply["error"];
    EXPECT_EQ(restore_comparably(on_windows, client, windows_point), linux_reply);
    same_files();
  }
  EXPECT_EQ(testing::without_folders(testing::client_files(windows_home, kKey)),
            testing::without_folders(before));

  EXPECT_EQ(on_windows.transcript().find(kKey), std::string::npos);
  const int linux_status = on_linux.finish();
  const int windows_status = on_windows.finish();
  EXPECT_TRUE(WIFEXITED(linux_status) && WEXITSTATUS(linux_status) == 0);
  EXPECT_TRUE(WIFEXITED(windows_status) && WEXITSTATUS(windows_status) == 0) << windows_status;
}

// The session asks `station` for the catalog and must be refused as
// unreachable, with no request byte sent: not a single application-data
// record from the client on any connection. The station must have seen a TLS
// handshake begin, or the check would prove nothing.
void expect_refused_before_any_request(BridgeSession& bridge, TlsRecorder& station) {
  EXPECT_EQ(bridge.discover("claude", kKey, station.base_url()), kUnreachable);
  const int status = bridge.finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::vector<TlsRecorder::Connection> connections = station.finish();
  ASSERT_FALSE(connections.empty());
  EXPECT_THAT(connections.front().record_types, ::testing::Contains(TlsRecorder::kHandshakeRecord));
  for (const TlsRecorder::Connection& connection : connections) {
    EXPECT_THAT(connection.record_types,
                ::testing::Not(::testing::Contains(TlsRecorder::kApplicationDataRecord)));
    EXPECT_EQ(connection.application_bytes.size(), 0u);
  }
}

// The check above would catch a client that sends its request before it
// looks at the certificate: this one never looks.
TEST(SelfSignedStationTest, SeesTheRequestOfAClientThatDoesNotVerify) {
  TlsRecorder station;
  {
    httplib::SSLClient careless("127.0.0.1", station.port());
    careless.enable_server_certificate_verification(false);
    careless.set_read_timeout(0, 200'000);  // the station never answers
    careless.Get("/v1/models", {{"Authorization", "Bearer not-a-key"}});
  }
  const std::vector<TlsRecorder::Connection> connections = station.finish();
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_TRUE(connections[0].handshake_completed);
  EXPECT_THAT(connections[0].record_types,
              ::testing::Contains(TlsRecorder::kApplicationDataRecord));
  EXPECT_TRUE(connections[0].application_bytes.starts_with("GET /v1/models HTTP/1.1\r\n"));
}

TEST(SelfSignedStationTest, TheLinuxBuildSendsNoRequestByte) {
  TempHome home;
  TlsRecorder station;
  BridgeSession bridge(home);
  expect_refused_before_any_request(bridge, station);
}

TEST_F(WineBridgeTest, TheWindowsBuildSendsNoRequestByteToASelfSignedStation) {
  TlsRecorder recorder;
  const testing::Command command = wine(windows().program(kConsoleProgram), {"--stdio"});
  BridgeSession bridge(command.argv, command.environment);
  expect_refused_before_any_request(bridge, recorder);
}

TEST_F(WineBridgeTest, ARelativeLocationEndsStartUpWithItsMessage) {
  // "\data" has a root but no drive: absolute on Linux, not on Windows.
  const testing::WindowsVariables overrides = {{"CODEX_HOME", "relative\\codex"},
                                               {"LOCALAPPDATA", "\\data"}};
  for (const auto& [name, value] : overrides) {
    SCOPED_TRACE(name);
    const testing::Command command =
        wine(windows().program(kConsoleProgram), {"--stdio"}, {{name, value}});
    const testing::ProcessOutput ended =
        testing::run_process(command.argv, command.environment, "");
    EXPECT_EQ(ended.exit_code, 1);
    EXPECT_EQ(ended.err, name + " 必须是绝对路径。\n");
    EXPECT_EQ(ended.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(app_dir()));
}

}  // namespace
}  // namespace tarvox
