// The terminal interface through the real executable, against a fake station
// on 127.0.0.1 and a private home: the files on disk, the records next to the
// bridge's, what people see, and that the key shows nowhere.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/arguments.h"
#include "support/bridge_session.h"
#include "support/child_process.h"
#include "support/process.h"
#include "support/pseudo_terminal.h"
#include "support/station_home.h"
#include "support/stub_program.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

using testing::BridgeSession;
using testing::ProcessOutput;

constexpr const char* kKey = "sk-test-e2e-cli-4b7e";
constexpr const char* kMask = "sk-…4b7e";
constexpr const char* kCatalog =
    R"({"data":[{"id":"claude-sonnet-4-5","display_name":"Sonnet"},{"id":"claude-opus-4-1"},)"
    R"({"id":"gpt-5","context_window":400000}]})";

constexpr const char* kWarningsOfCodex =
    "提示：未在常用位置检测到Codex 终端版。可以先保存配置；安装或打开支持此配置的版本后才能验证生效。\n"
    "提示：Codex 桌面版和终端版共用配置；导入与恢复会同时影响两者的本地会话。\n";

// Every file an import may touch, absent ones as none.
using Snapshot = std::map<FileKind, std::optional<std::string>>;

class CliE2eTest : public ::testing::Test, protected testing::StationHome {
 protected:
  CliE2eTest() : StationHome(kCatalog) {}

  // No output of any subcommand in any test carries the key.
  void TearDown() override { EXPECT_EQ(seen_.find(kKey), std::string::npos); }

  std::vector<std::string> environment(bool with_key = true) const {
    std::vector<std::string> env = {"HOME=" + home->path(), "PATH=" + path_variable};
    if (with_key) env.push_back(std::string("TARVOX_API_KEY=") + kKey);
    return env;
  }

  ProcessOutput run(std::vector<std::string> arguments, const std::string& input = "",
                    bool with_key = true) {
    arguments.insert(arguments.begin(), TARVOX_BINARY);
    ProcessOutput output = testing::run_process(arguments, environment(with_key), input);
    seen_ += output.out + output.err;
    return output;
  }

  std::vector<std::string> import_arguments(const std::string& client, const std::string& model,
                                            std::vector<std::string> extra) const {
    std::vector<std::string> arguments = {"import",    "--client",         client,
                                          "--station", station.base_url(), "--models",
                                          model,       "--default",        model};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
  }

  json::Value json_of(const ProcessOutput& output) const {
    EXPECT_EQ(output.exit_code, 0) << output.err;
    auto parsed = json::parse(output.out);
    EXPECT_TRUE(parsed.has_value()) << output.out;
    return parsed.value_or(json::Value());
  }

  std::string path(FileKind kind) const { return path_of(locations, kind); }
  void put(FileKind kind, const std::string& text) const { testing::write_file(path(kind), text); }

  Snapshot snapshot() const {
    Snapshot files;
    for (const FileKind kind : kAllFileKinds) files[kind] = testing::read_file(path(kind));
    return files;
  }

  json::Value bridge_import(const std::string& client, const std::string& model) {
    BridgeSession bridge(*home);
    const std::string discovery = bridge.discover(client, kKey, station.base_url());
    EXPECT_FALSE(discovery.starts_with("error: ")) << discovery;
    json::Value reply = bridge.import(discovery, {model}, model);
    seen_ += bridge.transcript();
    return reply;
  }

  std::string path_variable = "/nonexistent";
  std::string seen_;
};

struct RoundTripCase {
  const char* client;
  const char* model;
  std::map<FileKind, std::string> existing;
};

TEST_F(CliE2eTest, ImportAndRestoreGiveTheBridgesRecordsAndFiles) {
  const std::vector<RoundTripCase> cases = {
      {"claude", "claude-opus-4-1", {{FileKind::ClaudeSettings, "{\n  \"model\": \"opus\"\n}\n"}}},
      {"codex",
       "gpt-5",
       {{FileKind::CodexConfig, "# mine\nmodel = \"o3\"\n"},
        {FileKind::CodexAuth, R"({"OPENAI_API_KEY":"sk-test-older-key"})"}}},
  };
  for (const RoundTripCase& test : cases) {
    SCOPED_TRACE(test.client);
    fresh_home();
    for (const auto& [kind, text] : test.existing) put(kind, text);
    const Snapshot before = snapshot();

    const json::Value imported =
        json_of(run(import_arguments(test.client, test.model, {"--yes", "--json"})));
    EXPECT_EQ(imported["changed"], true);
    const Snapshot after_import = snapshot();
    EXPECT_TRUE(after_import != before);

    const json::Value restored =
        json_of(run({"restore", "--client", test.client, "--yes", "--json"}));
    EXPECT_EQ(restored["client"], test.client);
    EXPECT_EQ(restored["wasPending"], false);
    EXPECT_TRUE(snapshot() == before);

    // The bridge, given the same selection in the same home, answers and
    // writes exactly the same.
    const json::Value reply = bridge_import(test.client, test.model);
    ASSERT_EQ(reply["ok"], true) << reply["error"];
    EXPECT_EQ(reply["result"], imported);
    EXPECT_TRUE(snapshot() == after_import);
  }
}

TEST_F(CliE2eTest, ReadingCommandsPrintTheBridgesRecords) {
  put(FileKind::ClaudeSettings, "{}\n");
  ASSERT_EQ(run(import_arguments("claude", "gpt-5", {"--yes"})).exit_code, 0);

  BridgeSession bridge(*home);
  EXPECT_EQ(json_of(run({"status", "--json"})),
            bridge.call("app_status", json::Value::object())["result"]);
  EXPECT_EQ(json_of(run({"points", "--json"})),
            bridge.call("restore_points", json::Value::object())["result"]);

  // The discovery id is the only thing that differs from one fetch to the next.
  json::Value models =
      json_of(run({"models", "--client", "claude", "--station", station.base_url(), "--json"}));
  const json::Value args =
      app::encode_discovery_arguments({Client::Claude, kKey, station.base_url()});
  json::Value fetched = bridge.call("discover_models", args)["result"];
  seen_ += bridge.transcript();
  EXPECT_TRUE(models["discoveryId"].is_string());
  models.erase("discoveryId");
  fetched.erase("discoveryId");
  EXPECT_EQ(models, fetched);
}

TEST_F(CliE2eTest, PeopleSeeTablesAndPlainMessages) {
  const ProcessOutput models =
      run({"models", "--client", "claude", "--station", station.base_url()});
  EXPECT_EQ(models.exit_code, 0) << models.err;
  EXPECT_EQ(models.out,
            "模型 ID            名称\n"
            "claude-sonnet-4-5  Sonnet\n"
            "claude-opus-4-1    claude-opus-4-1\n"
            "gpt-5              gpt-5\n");
  EXPECT_EQ(models.err, "");

  const ProcessOutput status = run({"status"});
  EXPECT_EQ(status.exit_code, 0);
  EXPECT_TRUE(
      status.out.starts_with("客户端          已安装  版本  备份  配置文件\n"
                             "codex-desktop   否      -     无    " +
                             path(FileKind::CodexConfig) + "（尚未创建）\n"))
      << status.out;

  EXPECT_EQ(run({"points"}).out,
            "claude-desktop  无备份\nclaude  无备份\nclaude-vscode  无备份\ncodex  无备份\n");
}

TEST_F(CliE2eTest, ADryRunWritesNothingAndShowsTheMaskedDiff) {
  put(FileKind::ClaudeSettings, "{\n  \"model\": \"opus\"\n}\n");
  const auto before = testing::tree_snapshot(home->path());

  const ProcessOutput dry = run(import_arguments("claude", "claude-opus-4-1", {"--dry-run"}));
  EXPECT_EQ(dry.exit_code, 0) << dry.err;
  const std::string header =
      path(FileKind::ClaudeSettings) + "\tClaude Code 的 API、模型及原有设置";
  const std::string diff = "--- " + header + "\n+++ " + header + "\n" +
                           "@@ -1,3 +1,26 @@\n"
                           " {\n"
                           "-  \"model\": \"opus\"\n"
                           "+  \"model\": \"claude-opus-4-1\",\n"
                           "+  \"modelPicker\": {\n"
                           "+    \"replaceBuiltInOptions\": true,\n"
                           "+    \"options\": [\n"
                           "+      {\n"
                           "+        \"model\": \"claude-opus-4-1\",\n"
                           "+        \"label\": \"claude-opus-4-1\",\n"
                           "+        \"description\": \"通过所选中转站调用\"\n"
                           "+      }\n"
                           "+    ]\n"
                           "+  },\n"
                           "+  \"availableModels\": [\n"
                           "+    \"claude-opus-4-1\"\n"
                           "+  ],\n"
                           "+  \"env\": {\n"
                           "+    \"ANTHROPIC_BASE_URL\": \"" +
                           station.base_url() +
                           "\",\n"
                           "+    \"ANTHROPIC_AUTH_TOKEN\": \"" +
                           kMask +
                           "\",\n"
                           "+    \"ANTHROPIC_DEFAULT_HAIKU_MODEL\": \"claude-opus-4-1\",\n"
                           "+    \"ANTHROPIC_DEFAULT_SONNET_MODEL\": \"claude-opus-4-1\",\n"
                           "+    \"ANTHROPIC_DEFAULT_OPUS_MODEL\": \"claude-opus-4-1\",\n"
                           "+    \"ANTHROPIC_DEFAULT_FABLE_MODEL\": \"claude-opus-4-1\",\n"
                           "+    \"CLAUDE_CODE_SUBAGENT_MODEL\": \"claude-opus-4-1\",\n"
                           "+    \"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC\": \"1\"\n"
                           "+  }\n"
                           " }\n";
  EXPECT_EQ(dry.out, "claude：将修改 1 个文件。\n" + diff +
                         "提示：未在常用位置检测到Claude Code 终端版。可以先保存配置；"
                         "安装或打开支持此配置的版本后才能验证生效。\n");
  EXPECT_EQ(dry.err, "试运行：未写入任何文件。\n");

  const json::Value record =
      json_of(run(import_arguments("claude", "claude-opus-4-1", {"--dry-run", "--json"})));
  EXPECT_EQ(record["changed"], true);
  EXPECT_EQ(record["dryRun"], true);
  ASSERT_EQ(record["diffs"].size(), 1U);
  EXPECT_EQ(record["diffs"][0]["diff"], diff);

  // Not a byte changed, and the program's own directory was not created.
  EXPECT_EQ(testing::tree_snapshot(home->path()), before);
  EXPECT_FALSE(std::filesystem::exists(locations.app_dir));
}

TEST_F(CliE2eTest, ARestoreDryRunWritesNothingAndMasksEveryKey) {
  put(FileKind::CodexAuth, R"({"OPENAI_API_KEY":"sk-test-older-key-9d1c"})");
  ASSERT_EQ(run(import_arguments("codex", "gpt-5", {"--yes"})).exit_code, 0);
  const auto before = testing::tree_snapshot(home->path());

  const ProcessOutput dry = run({"restore", "--client", "codex", "--dry-run"});
  EXPECT_EQ(dry.exit_code, 0) << dry.err;
  const std::string auth = path(FileKind::CodexAuth);
  const std::string header = auth + "\tCodex 原有登录或 API 凭据";
  EXPECT_NE(dry.out.find("--- " + header + "\n+++ " + header + "\n" +
                         "@@ -1,3 +1 @@\n"
                         "-{\n"
                         "-  \"OPENAI_API_KEY\": \"" +
                         kMask +
                         "\"\n"
                         "-}\n"
                         "\\ 文件末尾没有换行符\n"
                         "+{\"OPENAI_API_KEY\":\"sk-…9d1c\"}\n"
                         "\\ 文件末尾没有换行符\n"),
            std::string::npos)
      << dry.out;
  // The catalog did not exist before the import: restoring removes it.
  EXPECT_NE(dry.out.find("+++ /dev/null\n"), std::string::npos);
  EXPECT_EQ(dry.out.find("sk-test-older-key"), std::string::npos);

  const json::Value record = json_of(run({"restore", "--client", "codex", "--dry-run", "--json"}));
  EXPECT_EQ(record["dryRun"], true);
  EXPECT_EQ(record["available"], true);
  EXPECT_EQ(record["diffs"].size(), 3U);
  EXPECT_EQ(testing::tree_snapshot(home->path()), before);
}

// The extension's sign-in switch is part of the VS Code file's change: in
// the dry run, in the next steps after the import, in the restore preview;
// the restore puts the file back as it was.
TEST_F(CliE2eTest, TheVscodeLoginSwitchShowsInEveryViewOfTheChange) {
  const std::string original =
      "{\n  \"claudeCode.disableLoginPrompt\": false, // sign in\n  \"editor.fontSize\": 14,\n}\n";
  put(FileKind::ClaudeVscode, original);
  const std::string off = "  \"claudeCode.disableLoginPrompt\": false, // sign in\n";
  const std::string on = "  \"claudeCode.disableLoginPrompt\": true, // sign in\n";

  const ProcessOutput dry =
      run(import_arguments("claude-vscode", "claude-sonnet-4-5", {"--dry-run"}));
  EXPECT_EQ(dry.exit_code, 0) << dry.err;
  EXPECT_NE(dry.out.find("-" + off + "+" + on), std::string::npos) << dry.out;

  const ProcessOutput imported =
      run(import_arguments("claude-vscode", "claude-sonnet-4-5", {"--yes"}));
  EXPECT_EQ(imported.exit_code, 0) << imported.err;
  EXPECT_NE(imported.out.find(
                "  已开启 claudeCode.disableLoginPrompt，扩展不再显示登录页，无需登录 Claude 账号。\n"),
            std::string::npos)
      << imported.out;

  const ProcessOutput preview = run({"restore", "--client", "claude-vscode", "--dry-run"});
  EXPECT_EQ(preview.exit_code, 0) << preview.err;
  EXPECT_NE(preview.out.find("-" + on), std::string::npos) << preview.out;
  EXPECT_NE(preview.out.find("+" + off), std::string::npos) << preview.out;

  ASSERT_EQ(run({"restore", "--client", "claude-vscode", "--yes"}).exit_code, 0);
  EXPECT_EQ(testing::read_file(path(FileKind::ClaudeVscode)), original);
}

// A new key that ends like the old one masks the same: the file still shows
// as changing, without either key.
TEST_F(CliE2eTest, ANewKeyShowsAsAChangeEvenWhenBothMasksAgree) {
  ASSERT_EQ(run(import_arguments("codex", "gpt-5", {"--yes"})).exit_code, 0);
  const std::string new_key = "sk-test-e2e-new-4b7e";
  const ProcessOutput dry = run(import_arguments("codex", "gpt-5", {"--dry-run", "--key-stdin"}),
                                new_key + "\n", false);
  EXPECT_EQ(dry.exit_code, 0) << dry.err;
  const std::string header = path(FileKind::CodexAuth) + "\tCodex 原有登录或 API 凭据";
  EXPECT_EQ(dry.out, "codex：将修改 1 个文件。\n--- " + header + "\n+++ " + header +
                         "\n（只有 API 密钥不同，内容已隐藏）\n" + kWarningsOfCodex);
  EXPECT_EQ(dry.out.find(new_key), std::string::npos);
}

TEST_F(CliE2eTest, ASecondIdenticalImportChangesNothingAndSucceeds) {
  ASSERT_EQ(run(import_arguments("codex", "gpt-5", {"--yes"})).exit_code, 0);
  const auto imported = testing::tree_snapshot(home->path());

  const json::Value again = json_of(run(import_arguments("codex", "gpt-5", {"--yes", "--json"})));
  EXPECT_EQ(again["changed"], false);
  const ProcessOutput human = run(import_arguments("codex", "gpt-5", {"--yes"}));
  EXPECT_EQ(human.exit_code, 0);
  EXPECT_TRUE(human.out.starts_with("codex：配置已是最新，无需更改。\n")) << human.out;
  EXPECT_EQ(human.err, "codex：配置已是最新，无需更改。\n");
  EXPECT_EQ(testing::tree_snapshot(home->path()), imported);
}

TEST_F(CliE2eTest, WritingWithoutATerminalNeedsYes) {
  put(FileKind::ClaudeSettings, "{}\n");
  const auto before = testing::tree_snapshot(home->path());

  const ProcessOutput import = run(import_arguments("claude", "gpt-5", {}));
  EXPECT_EQ(import.exit_code, 2);
  EXPECT_NE(import.err.find("--yes"), std::string::npos);
  EXPECT_EQ(import.out, "");
  const ProcessOutput restore = run({"restore", "--client", "claude"});
  EXPECT_EQ(restore.exit_code, 2);

  EXPECT_EQ(station.requests(), 0);
  EXPECT_EQ(testing::tree_snapshot(home->path()), before);
}

TEST_F(CliE2eTest, TheKeyIsNeverTakenFromTheCommandLine) {
  for (const std::vector<std::string>& key_option :
       {std::vector<std::string>{"--key", kKey}, {std::string("--key=") + kKey}, {"--key"}}) {
    std::vector<std::string> arguments = {"models", "--client", "codex"};
    arguments.insert(arguments.end(), key_option.begin(), key_option.end());
    const ProcessOutput refused = run(arguments);
    EXPECT_EQ(refused.exit_code, 2);
    for (const char* alternative : {"TARVOX_API_KEY", "--key-file", "--key-stdin"}) {
      EXPECT_NE(refused.err.find(alternative), std::string::npos) << refused.err;
    }
  }
  // A key typed where a value does not belong is not repeated either.
  EXPECT_EQ(run({"models", "--client", "codex", kKey}).exit_code, 2);
  EXPECT_EQ(run({"status", std::string("--apikey=") + kKey}).exit_code, 2);
  EXPECT_EQ(station.requests(), 0);
}

struct KeySourceCase {
  const char* name;
  std::vector<std::string> options;
  std::string input;
  bool with_environment;
  int exit_code;
};

TEST_F(CliE2eTest, KeySources) {
  const std::string key_file = home->at("key.txt");
  testing::write_file(key_file, std::string(kKey) + "\r\nsecond line\n");
  const std::vector<KeySourceCase> cases = {
      {"environment", {}, "", true, 0},
      {"file, first line", {"--key-file", key_file}, "", false, 0},
      {"file wins over environment", {"--key-file", key_file}, "", true, 0},
      {"standard input", {"--key-stdin"}, std::string(kKey) + "\n", false, 0},
      {"none, and no terminal to ask", {}, "", false, 2},
      {"both options", {"--key-file", key_file, "--key-stdin"}, "", false, 2},
      {"unreadable file", {"--key-file", home->at("missing")}, "", false, 1},
  };
  for (const KeySourceCase& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<std::string> arguments = {"models",    "--client",         "claude",
                                          "--station", station.base_url(), "--json"};
    arguments.insert(arguments.end(), test.options.begin(), test.options.end());
    const ProcessOutput output = run(arguments, test.input, test.with_environment);
    EXPECT_EQ(output.exit_code, test.exit_code) << output.err;
    if (test.exit_code == 0) {
      EXPECT_EQ(json_of(output)["models"].size(), 3U);
    }
  }
}

struct FailureCase {
  std::vector<std::string> arguments;
  std::string message;  // the core's, unchanged
};

TEST_F(CliE2eTest, AFailedOperationExitsOneWithTheCoresMessage) {
  const std::string base = station.base_url();
  const std::vector<FailureCase> cases = {
      {{"import", "--client", "claude", "--station", base, "--models", "nope", "--default", "nope",
        "--yes"},
       "所选模型不在本次密钥返回的目录中，或存在重复选择。请重新获取模型。"},
      {{"import", "--client", "claude", "--station", base, "--models", "gpt-5", "--default",
        "claude-opus-4-1", "--dry-run"},
       "请从已勾选模型中指定一个默认模型。"},
      {{"models", "--client", "claude", "--station", "http://example.com"},
       "API 地址需要使用 HTTPS；本机调试地址可以使用 HTTP。"},
      {{"restore", "--client", "claude-vscode", "--dry-run"}, "没有可恢复的配置备份。"},
  };
  const auto before = testing::tree_snapshot(home->path());
  for (const FailureCase& test : cases) {
    SCOPED_TRACE(test.message);
    const ProcessOutput output = run(test.arguments);
    EXPECT_EQ(output.exit_code, 1);
    EXPECT_EQ(output.err, test.message + "\n");
    EXPECT_EQ(output.out, "");
  }
  EXPECT_EQ(testing::tree_snapshot(home->path()), before);
}

TEST_F(CliE2eTest, OnATerminalTheKeyIsAskedWithoutEchoAndTheImportConfirmed) {
  put(FileKind::ClaudeSettings, "{}\n");
  const auto before = snapshot();
  std::vector<std::string> arguments = import_arguments("claude", "gpt-5", {});
  arguments.insert(arguments.begin(), TARVOX_BINARY);

  {
    testing::TerminalSession declined(arguments, environment(false));
    ASSERT_TRUE(declined.wait_for("API 密钥（输入时不显示）：")) << declined.screen();
    declined.type(std::string(kKey) + "\r");
    ASSERT_TRUE(declined.wait_for("继续？[y/N] ")) << declined.screen();
    declined.type("\r");
    const int status = declined.finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << declined.screen();
    seen_ += declined.screen();
  }
  EXPECT_TRUE(snapshot() == before);

  testing::TerminalSession session(arguments, environment(false));
  ASSERT_TRUE(session.wait_for("API 密钥（输入时不显示）：")) << session.screen();
  session.type(std::string(kKey) + "\r");
  // The summary with its masked diff comes before the question.
  ASSERT_TRUE(session.wait_for(kMask)) << session.screen();
  ASSERT_TRUE(session.wait_for("继续？[y/N] ")) << session.screen();
  session.type("y\r");
  const int status = session.finish();
  seen_ += session.screen();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << session.screen();
  EXPECT_NE(session.screen().find("已导入 claude"), std::string::npos) << session.screen();
  EXPECT_NE(testing::read_file(path(FileKind::ClaudeSettings)).value().find(kKey),
            std::string::npos);
}

TEST_F(CliE2eTest, FilesChangedSinceTheImportAreRestoredOnlyWhenAskedFor) {
  ASSERT_EQ(run(import_arguments("claude", "gpt-5", {"--yes"})).exit_code, 0);
  put(FileKind::ClaudeSettings, "{\"mine\": true}\n");

  const ProcessOutput refused = run({"restore", "--client", "claude", "--yes"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err.substr(refused.err.rfind('\n', refused.err.size() - 2) + 1),
            "导入后的配置有新改动。请确认备份当前配置后再恢复。\n");
  EXPECT_NE(refused.err.find("导入后有改动"), std::string::npos);  // the summary said so

  const ProcessOutput restored =
      run({"restore", "--client", "claude", "--yes", "--overwrite-modified"});
  EXPECT_EQ(restored.exit_code, 0) << restored.err;
  EXPECT_FALSE(std::filesystem::exists(path(FileKind::ClaudeSettings)));
  EXPECT_TRUE(restored.out.starts_with("已恢复 claude 的 1 个文件。\n恢复前的配置已保存在 "))
      << restored.out;
}

TEST_F(CliE2eTest, ColourOnlyOnATerminalWithoutNoColor) {
  const std::vector<std::string> arguments = {TARVOX_BINARY, "status"};
  testing::TerminalSession coloured(arguments, environment());
  EXPECT_EQ(coloured.finish(), 0);
  EXPECT_NE(coloured.screen().find("\x1b[33m提示："), std::string::npos) << coloured.screen();

  std::vector<std::string> env = environment();
  env.push_back("NO_COLOR=1");
  testing::TerminalSession plain(arguments, env);
  EXPECT_EQ(plain.finish(), 0);
  EXPECT_EQ(plain.screen().find("\x1b[3"), std::string::npos) << plain.screen();
  EXPECT_EQ(plain.screen().find("\x1b[1m"), std::string::npos);

  // Piped, nothing but text.
  EXPECT_EQ(run({"status"}).out.find('\x1b'), std::string::npos);
}

// A claude program whose version probe takes a second and leaves a mark each
// time it starts: the import probes once while planning the summary, and once
// more after it took the write lock.
TEST_F(CliE2eTest, AnInterruptWaitsForTheWriteToFinish) {
  const std::string bin = home->at("bin");
  std::filesystem::create_directories(bin);
  const std::string marks = home->at("probes");
  testing::write_script(bin + "/claude",
                        "echo probe >> '" + marks + "'\n/bin/sleep 1\necho 2.0.14");
  path_variable = bin;
  put(FileKind::ClaudeSettings, "{}\n");
  const Snapshot before = snapshot();

  struct Moment {
    std::size_t probes;  // interrupt once this many probes have started
    bool written;
  };
  for (const Moment moment : {Moment{1, false}, Moment{2, true}}) {
    SCOPED_TRACE(moment.probes);
    std::filesystem::remove(marks);
    testing::ChildProcess cli(TARVOX_BINARY, import_arguments("claude", "gpt-5", {"--yes"}),
                              environment());
    for (int waited = 0; waited < 3000; ++waited) {
      const std::string probes = testing::read_file(marks).value_or("");
      if (static_cast<std::size_t>(std::count(probes.begin(), probes.end(), '\n')) >= moment.probes)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    cli.kill(SIGINT);
    const int status = cli.wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(snapshot() != before, moment.written);
    EXPECT_FALSE(
        std::filesystem::exists(record_path(locations, Client::Claude, RecordKind::Pending)));
    EXPECT_EQ(std::filesystem::exists(record_path(locations, Client::Claude, RecordKind::Backup)),
              moment.written);
  }
}

}  // namespace
}  // namespace tarvox
