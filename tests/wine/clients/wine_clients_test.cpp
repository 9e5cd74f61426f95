// The Windows builds of the real Claude Code and Codex (the versions of
// tests/clients, win32-x64) under Wine, after an import by the Windows console
// program: they read what it wrote in the profile folder of the prefix.
// Wine 8 lacks bcryptprimitives.dll, which both import for ProcessPrng alone:
// the Windows build's test-only stand-in (tests/clients/wine) is put on their
// DLL search path. Like the Linux tests of the clients, each test runs in a
// network namespace with only loopback up, every run bounded in time.
//
// What Wine cannot show: a Codex turn. `codex exec` stops under Wine with
// "Lock violation. (os error 33)" while it starts its in-process app server,
// before any request: Wine refuses a file lock that Windows grants. The request
// it would send is proven by the Linux test of the same version.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/client_station.h"
#include "support/offline_network.h"
#include "support/process.h"
#include "support/real_clients.h"
#include "support/wine_test.h"

namespace tarvox {
namespace {

using testing::ProcessOutput;
using ::testing::HasSubstr;

constexpr const char* kKey = "sk-test-wine-clients-91d3";
constexpr const char* kCatalog =
    R"({"data":[{"id":"claude-relay-main"},{"id":"claude-relay-alt"},)"
    R"({"id":"gpt-relay-main"},{"id":"gpt-relay-alt"}]})";
constexpr const char* kShim = "tests/bcryptprimitives.dll";
constexpr const char* kTimeLimitSeconds = "400";

std::string claude_exe() {
  return testing::clients_file("windows/node_modules/@anthropic-ai/claude-code-win32-x64/claude.exe");
}
std::string codex_exe() {
  return testing::clients_file(
      "windows/node_modules/@openai/codex-win32-x64/vendor/x86_64-pc-windows-msvc/bin/codex.exe");
}

std::string shown(const ProcessOutput& output) {
  return testing::masked("exit " + std::to_string(output.exit_code) + "\nstdout:\n" + output.out +
                             "\nstderr:\n" + output.err,
                         kKey);
}

class WineClientsTest : public testing::WineTest {
 protected:
  void SetUp() override {
    WineTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const std::string& program : {claude_exe(), codex_exe()}) {
      if (auto reason = testing::clients_unavailable(program, offline_refusal_)) {
        return testing::skip_for(*reason);
      }
    }
    if (!std::filesystem::exists(windows().file(kShim))) {
      return testing::skip_for("no " + windows().file(kShim) + " in the Windows build");
    }
    remove_client_folders();
  }

  void TearDown() override {
    remove_client_folders();
    end_session();
    WineTest::TearDown();
  }

  // Wine's services answer for the network namespace they were started in
  // (its network driver among them: a program talking to them from another
  // namespace reaches no station). A test of its own Wine session starts them
  // in this test's namespace, and the session ends with the test, so that no
  // later test of the prefix meets them.
  std::vector<std::string> wine_environment() const override { return {"WINEDEBUG=-all"}; }

  void end_session() const {
    for (const char* how : {"-k", "-w"}) {
      testing::run_process({"/usr/lib/wine/wineserver", how}, {"WINEPREFIX=" + windows().prefix()},
                           "");
    }
  }

  // The clients' own folders in the one profile folder of the prefix: each
  // test starts, and leaves it, without them.
  void remove_client_folders() const {
    for (const char* name : {".claude", ".claude.json", ".codex"}) {
      std::filesystem::remove_all(windows().profile_dir() + "/" + name);
    }
  }

  ProcessOutput run(const std::string& program, const std::vector<std::string>& arguments,
                    const testing::WindowsVariables& variables) const {
    const testing::Command command = wine(program, arguments, variables);
    std::vector<std::string> argv = {"/usr/bin/timeout", "--kill-after=10", kTimeLimitSeconds};
    argv.insert(argv.end(), command.argv.begin(), command.argv.end());
    return testing::run_process(argv, command.environment, "");
  }

  void import(const std::string& client, const std::string& models, const std::string& chosen) const {
    const ProcessOutput imported =
        run(windows().program("tarvox-connect.com"),
            {"import", "--client", client, "--station", station_.base_url(), "--models", models,
             "--default", chosen, "--yes"},
            {{"TARVOX_API_KEY", kKey}});
    ASSERT_EQ(imported.exit_code, 0) << shown(imported);
  }

  // A client with the stand-in DLL's folder first on its search path.
  ProcessOutput client(const std::string& program, const std::vector<std::string>& arguments) const {
    testing::WindowsVariables variables = {
        {"PATH", testing::wine_path(std::filesystem::path(windows().file(kShim)).parent_path()) +
                     ";C:\\windows\\system32;C:\\windows"}};
    variables.insert(variables.end(), testing::quiet_claude().begin(), testing::quiet_claude().end());
    return run(testing::wine_path(program), arguments, variables);
  }

  ProcessOutput codex(std::vector<std::string> arguments) const {
    const std::vector<std::string>& quiet = testing::quiet_codex();
    arguments.insert(arguments.begin(), quiet.begin(), quiet.end());
    return client(codex_exe(), arguments);
  }

  // Before the station's thread and the Wine session start.
  const std::optional<std::string> offline_refusal_ = testing::enter_offline_network();
  testing::ClientStation station_{kCatalog};
};

TEST_F(WineClientsTest, WindowsClaudeCodeAnswersFromTheStation) {
  ASSERT_NO_FATAL_FAILURE(import("claude", "claude-relay-main,claude-relay-alt", "claude-relay-main"));

  // cmd.exe hands the words on one by one: a prompt of one word.
  const ProcessOutput answered = client(claude_exe(), {"-p", "Hello"});
  ASSERT_EQ(answered.exit_code, 0) << shown(answered);
  EXPECT_THAT(answered.out, HasSubstr(testing::ClientStation::kAnswer)) << shown(answered);
  testing::expect_asked(station_.requests_to("POST", "/v1/messages"), kKey, "claude-relay-main",
                        {"claude-relay-main", "claude-relay-alt"});
}

TEST_F(WineClientsTest, WindowsCodexListsTheImportedModels) {
  ASSERT_NO_FATAL_FAILURE(import("codex", "gpt-relay-main,gpt-relay-alt", "gpt-relay-main"));

  // From the catalog file at the Windows path that config.toml names.
  const ProcessOutput listing = codex({"debug", "models"});
  ASSERT_EQ(listing.exit_code, 0) << shown(listing);
  EXPECT_EQ(testing::codex_listing(listing.out),
            (std::vector<std::string>{"gpt-relay-main", "gpt-relay-alt"}))
      << shown(listing);

  // Wine's limit, as the header says; the day this passes, prove the turn here.
  const ProcessOutput turn = codex({"exec", "--skip-git-repo-check", "Hello"});
  EXPECT_NE(turn.exit_code, 0) << shown(turn);
  EXPECT_THAT(turn.err, HasSubstr("Lock violation. (os error 33)")) << shown(turn);
  EXPECT_EQ(station_.requests_to("POST", "/v1/responses").size(), 0U);
}

}  // namespace
}  // namespace tarvox
