// The WebView2 window end to end under Wine, beside the Linux build: the page
// (played by the stand-in runtime, posting what window.tarvox.invoke posts)
// discovers and imports for Claude Code and Codex, then restores both, against
// the same fake station as a `--stdio` session of the Linux build. The client
// files end byte for byte the same, the replies reach the page and equal the
// Linux ones, and the key travels only inside the page's own messages.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/arguments.h"
#include "formats/json/json.h"
#include "support/bridge_session.h"
#include "support/child_process.h"
#include "support/fake_station.h"
#include "support/webview_standin.h"
#include "support/wine_homes.h"
#include "wine/window/wine_display_test.h"

namespace tarvox {
namespace {

using namespace std::chrono_literals;
using testing::BridgeSession;
using testing::StandInProgram;
using testing::TempHome;

constexpr const char* kKey = "sk-test-webview-e2e-5c19";

const std::vector<std::pair<std::string, std::string>> kImports = {
    {"claude", "claude-sonnet-4-5"},
    {"codex", "gpt-5"},
};

class WineWebViewEndToEndTest : public testing::WineDisplayTest {
 protected:
  WineWebViewEndToEndTest() {
    testing::serve_catalog(station.routes(), "/v1/models", testing::kTwoModelCatalog);
  }

  // Plays `steps` and closes the window; the replies the page received, by id.
  std::map<int, json::Value> play(const std::vector<std::string>& steps) {
    StandInProgram program(windows());
    std::vector<std::string> script = steps;
    script.push_back("close");
    program.script(script);
    const testing::Command command = wine(
        program.program(), {}, with(program.variables(), testing::windows_locations(windows_home)));
    testing::ChildProcess child(
        command.argv.front(), {command.argv.begin() + 1, command.argv.end()}, command.environment);
    const std::optional<int> status = child.wait_for(120s);
    if (!status) child.kill(SIGKILL);
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << "the program did not end well; its log:\n"
        << masked(program.log_text());

    std::map<int, json::Value> replies;
    for (const json::Value& line : program.log()) {
      // The key is in the page's own requests and nowhere else.
      if (line.value("event", "") != "message") {
        EXPECT_EQ(line.dump().find(kKey), std::string::npos) << "the key in " << line["event"];
      }
      if (line.value("event", "") == "reply") {
        json::Value reply = json::parse(line["text"].get<std::string>()).value();
        replies[reply["id"].get<int>()] = in_linux_home(reply);
      }
    }
    return replies;
  }

  static testing::WindowsVariables with(testing::WindowsVariables first,
                                        const testing::WindowsVariables& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  }
  static std::string masked(std::string text) {
    for (std::size_t at; (at = text.find(kKey)) != std::string::npos;) text.replace(at, 4, "{KEY");
    return text;
  }
  json::Value in_linux_home(const json::Value& value) const {
    return testing::in_linux_home(value, windows_home, linux_home);
  }
  void expect_same_files() const {
    // The webview's data folder (LOCALAPPDATA\com.tarvox.connect) has no
    // counterpart in a Linux `--stdio` session.
    testing::HomeFiles on_windows = testing::windows_files_as_linux(windows_home, linux_home, kKey);
    std::erase_if(on_windows, [](const auto& entry) {
      return entry.first.starts_with(".config/com.tarvox.connect");
    });
    EXPECT_EQ(on_windows, testing::client_files(linux_home, kKey));
  }

  testing::FakeStation station;
  TempHome linux_home;
  TempHome windows_home;
};

// What may differ by nature between the runs: the discovery's id (a time),
// the recovery copy's place.
json::Value comparable(json::Value reply) {
  if (reply["result"].is_object()) {
    reply["result"].erase("discoveryId");
    reply["result"].erase("safetyBackupPath");
  }
  reply.erase("id");
  return reply;
}

TEST_F(WineWebViewEndToEndTest, ThePageImportsAndRestoresLikeTheLinuxBuild) {
  for (const auto& [relative, text] : testing::user_files()) {
    testing::write_file(linux_home.at(relative), text);
    testing::write_file(windows_home.at(relative), text);
  }
  const testing::HomeFiles before = testing::client_files(linux_home, kKey);
  BridgeSession on_linux(linux_home);

  // The first window: discover and import for each client.
  std::vector<std::string> steps;
  std::vector<json::Value> linux_replies;
  int id = 0;
  for (const auto& [client, model] : kImports) {
    const json::Value args = app::encode_discovery_arguments(
        {client_from_wire_id(client).value(), kKey, station.base_url()});
    json::Value discovered = on_linux.call("discover_models", args);
    ASSERT_EQ(discovered["ok"], true) << discovered["error"];
    linux_replies.push_back(discovered);
    linux_replies.push_back(
        on_linux.import(discovered["result"]["discoveryId"].get<std::string>(), {model}, model));
    const int discovery = ++id;
    testing::add_invoke(steps, discovery, "discover_models", args.dump());
    const std::string selection = R"({"input":{"discoveryId":{{)" + std::to_string(discovery) +
                                  R"(/result/discoveryId}},"selectedModels":[")" + model +
                                  R"("],"defaultModel":")" + model + R"("}})";
    testing::add_invoke(steps, ++id, "import_config", selection);
  }
  std::map<int, json::Value> replies = play(steps);
  ASSERT_EQ(replies.size(), linux_replies.size());
  for (std::size_t at = 0; at < linux_replies.size(); ++at) {
    SCOPED_TRACE(at + 1);
    EXPECT_EQ(comparable(replies[static_cast<int>(at) + 1]), comparable(linux_replies[at]));
  }
  expect_same_files();

  // The second window: restore each client from a fresh list of points.
  steps.clear();
  linux_replies.clear();
  id = 0;
  for (auto it = kImports.rbegin(); it != kImports.rend(); ++it) {
    const std::string& client = it->first;
    const json::Value point = on_linux.restore_point(client);
    linux_replies.push_back(on_linux.restore(client, point));
    const int points = ++id;
    testing::add_invoke(steps, points, "restore_points", "{}");
    const std::string restore = R"({"client":")" + client + R"(","reviewId":{{)" +
                                std::to_string(points) + "/result/client=" + client +
                                R"(/reviewId}},"overwriteModified":false})";
    testing::add_invoke(steps, ++id, "restore_config", restore);
  }
  replies = play(steps);
  for (std::size_t at = 0; at < linux_replies.size(); ++at) {
    SCOPED_TRACE(kImports[kImports.size() - 1 - at].first);
    const json::Value& restored = replies[static_cast<int>(at) * 2 + 2];
    EXPECT_EQ(restored["ok"], true) << restored;
    EXPECT_EQ(comparable(restored), comparable(linux_replies[at]));
  }
  expect_same_files();
  EXPECT_EQ(testing::without_folders(testing::client_files(windows_home, kKey)),
            testing::without_folders(before));
  EXPECT_EQ(on_linux.transcript().find(kKey), std::string::npos);
}

}  // namespace
}  // namespace tarvox
