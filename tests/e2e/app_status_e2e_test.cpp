// app_status through the real executable's --stdio bridge, with a private home
// and stand-in client programs on PATH.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "formats/json/json.h"
#include "support/bridge_session.h"
#include "support/process.h"
#include "support/stub_program.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

namespace fs = std::filesystem;

const std::string kNotFoundTail = "。可以先保存配置；安装或打开支持此配置的版本后才能验证生效。";
const std::string kDirectoryNote = "已定位配置目录；此系统上的客户端版本需手动确认。";
const std::string kVscodeNote =
    "写入 VS Code 默认用户配置，并同步 Claude Code 模型设置。自定义 VS Code Profile、Remote SSH 和 "
    "WSL 需要在对应环境配置。";
const std::string kSharedCodex = "Codex 桌面版和终端版共用配置；导入与恢复会同时影响两者的本地会话。";

class AppStatusE2eTest : public ::testing::Test {
 protected:
  AppStatusE2eTest() { fs::create_directories(bin()); }

  std::string bin() const { return home.at("bin"); }

  json::Value status() {
    const auto result = testing::run_process({TARVOX_BINARY, "--stdio"},
                                             {"HOME=" + home.path(), "PATH=" + bin()},
                                             R"({"id":7,"cmd":"app_status","args":{}})" "\n");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    const auto reply = json::parse(result.out.substr(0, result.out.find('\n')));
    if (!reply) {
      ADD_FAILURE() << "not a reply: " << result.out;
      return {};
    }
    EXPECT_EQ((*reply)["id"], 7);
    EXPECT_EQ((*reply)["ok"], true) << result.out;
    return (*reply)["result"];
  }

  // The ClientStatus the page should get, as compact JSON text.
  std::string entry(const std::string& client, bool has_backup, bool pending, bool config_exists,
                    const std::string& config_path, bool installed,
                    std::optional<std::string> version, std::vector<std::string> warnings) {
    json::Value compatibility = json::Value::object();
    compatibility["installed"] = installed;
    compatibility["version"] = version ? json::Value(*version) : json::Value(nullptr);
    compatibility["warnings"] = warnings;
    compatibility["blocked"] = nullptr;
    json::Value object = json::Value::object();
    object["client"] = client;
    object["hasBackup"] = has_backup;
    object["pending"] = pending;
    object["configExists"] = config_exists;
    object["configPath"] = home.at(config_path);
    object["compatibility"] = compatibility;
    return json::write_compact(object).value();
  }

  static std::string result_of(const std::vector<std::string>& entries) {
    std::string text = R"({"sandbox":false,"clients":[)";
    for (std::size_t i = 0; i < entries.size(); ++i) text += (i ? "," : "") + entries[i];
    return text + "]}";
  }

  testing::TempHome home;
};

constexpr const char* kCodexConfig = ".codex/config.toml";
constexpr const char* kDesktopProfile =
    ".config/Claude-3p/configLibrary/761c488f-5a98-4c98-bac9-8b667c5be40a.json";
constexpr const char* kClaudeSettings = ".claude/settings.json";
constexpr const char* kVscodeSettings = ".config/Code/User/settings.json";

TEST_F(AppStatusE2eTest, NothingInstalledStillGivesFiveEntriesInOrder) {
  const std::string expected = result_of({
      entry("codex-desktop", false, false, false, kCodexConfig, false, std::nullopt,
            {"未在常用位置检测到Codex 桌面版" + kNotFoundTail, kDirectoryNote, kSharedCodex}),
      entry("codex", false, false, false, kCodexConfig, false, std::nullopt,
            {"未在常用位置检测到Codex 终端版" + kNotFoundTail, kSharedCodex}),
      entry("claude-desktop", false, false, false, kDesktopProfile, false, std::nullopt,
            {"未在常用位置检测到Claude 桌面版" + kNotFoundTail, kDirectoryNote}),
      entry("claude", false, false, false, kClaudeSettings, false, std::nullopt,
            {"未在常用位置检测到Claude Code 终端版" + kNotFoundTail}),
      entry("claude-vscode", false, false, false, kVscodeSettings, false, std::nullopt,
            {"未在常用位置检测到Claude Code · VS Code" + kNotFoundTail, kVscodeNote}),
  });
  EXPECT_EQ(json::write_compact(status()).value(), expected);
  // Looking changes nothing on disk.
  EXPECT_EQ(testing::list_dir(home.path()), std::vector<std::string>{"bin"});
}

TEST_F(AppStatusE2eTest, InstalledClientsWithFilesAndRecords) {
  testing::write_stub_program(bin(), "claude", "2.0.14 (Claude Code)\n");
  testing::write_script(bin() + "/codex",
                        "[ \"$CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC\" = 1 ] && "
                        "echo \"codex-cli 0.46.0\"");
  testing::write_file(home.at(kCodexConfig), "model = \"m1\"\n");
  testing::write_file(home.at(kClaudeSettings), "{}");
  testing::write_file(home.at(".tarvox-connect/codex.pending.json"), "{}");
  testing::write_file(home.at(".tarvox-connect/claude.backup.json"), "{}");
  testing::write_file(home.at(".vscode/extensions/anthropic.claude-code-2.0.1/package.json"),
                      R"({"version":"2.0.1"})");
  fs::create_directories(home.at(".config/Claude"));

  const std::string expected = result_of({
      entry("codex-desktop", true, true, true, kCodexConfig, true, std::nullopt,
            {kDirectoryNote, kSharedCodex}),
      entry("codex", true, true, true, kCodexConfig, true, "0.46.0", {kSharedCodex}),
      entry("claude-desktop", false, false, false, kDesktopProfile, true, std::nullopt,
            {kDirectoryNote}),
      entry("claude", true, false, true, kClaudeSettings, true, "2.0.14", {}),
      entry("claude-vscode", false, false, false, kVscodeSettings, true, "2.0.1", {kVscodeNote}),
  });
  EXPECT_EQ(json::write_compact(status()).value(), expected);
}

// A named pipe as an extension's manifest must not stall the status report:
// the extension counts as installed, its version unknown.
TEST_F(AppStatusE2eTest, NamedPipeAsExtensionManifestStillAnswers) {
  const std::string folder = home.at(".vscode/extensions/anthropic.claude-code-2.0.1");
  fs::create_directories(folder);
  ASSERT_EQ(::mkfifo((folder + "/package.json").c_str(), 0600), 0);
  testing::BridgeSession bridge(home, bin());
  const json::Value reply = bridge.call("app_status", json::Value::object());
  ASSERT_EQ(reply["ok"], true);
  const json::Value& vscode = reply["result"]["clients"][4];
  EXPECT_EQ(vscode["client"], "claude-vscode");
  EXPECT_EQ(vscode["compatibility"]["installed"], true);
  EXPECT_TRUE(vscode["compatibility"]["version"].is_null());
}

}  // namespace
}  // namespace tarvox
