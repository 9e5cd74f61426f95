// Client detection: the versions of the command-line clients, the VS Code
// extension folders, the desktop directories, the organisation policy, and the
// exact notes each client gets.

#include <gtest/gtest.h>

#include <filesystem>

#include "detect/detect_client.h"
#include "detect/guidance.h"
#include "detect/policy.h"
#include "platform/paths.h"
#include "support/client_machine.h"
#include "support/stub_program.h"

namespace tarvox {
namespace {

namespace fs = std::filesystem;
using platform::RegistryHive;
using platform::RegistryValue;
using platform::RegistryValueType;
using testing::Op;

const std::string kOldClaudeCode =
    "检测到旧版 Claude Code 1.x：可读取中转站和默认模型，但不支持所选模型菜单。请升级 Claude Code "
    "后再使用多模型选择。";
const std::string kDirectoryNote = "已定位配置目录；此系统上的客户端版本需手动确认。";
const std::string kVscodeNote =
    "写入 VS Code 默认用户配置，并同步 Claude Code 模型设置。自定义 VS Code Profile、Remote SSH 和 "
    "WSL 需要在对应环境配置。";
const std::string kSharedCodex = "Codex 桌面版和终端版共用配置；导入与恢复会同时影响两者的本地会话。";
const std::string kPolicyBlock =
    "Claude 桌面版的推理服务由组织管理，本地导入不会生效。请由管理员调整网关配置。";

std::string not_found(const std::string& display) {
  return "未在常用位置检测到" + display + "。可以先保存配置；安装或打开支持此配置的版本后才能验证生效。";
}

using Machine = testing::ClientMachine;

TEST(DetectClient, VersionAndNotesOfTheCommandLineClients) {
  struct Case {
    Client client;
    std::string output;
    int exit_code;
    std::optional<std::string> version;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases = {
      {Client::Claude, "2.0.14 (Claude Code)\n", 0, "2.0.14", {}},
      {Client::Claude, "1.0.128 (Claude Code)\n", 0, "1.0.128", {kOldClaudeCode}},
      {Client::Claude, "10.2.0\n", 0, "10.2.0", {}},
      {Client::Claude, "1.0.128\n", 1, std::nullopt, {}},
      {Client::Claude, "build-2.1\n", 0, std::nullopt, {}},
      {Client::Claude, "2\n", 0, std::nullopt, {}},
      {Client::Codex, "codex-cli 0.46.0\n", 0, "0.46.0", {kSharedCodex}},
      {Client::Codex, "1.5.0\n", 0, "1.5.0", {kSharedCodex}},
  };
  for (const auto& c : cases) {
    Machine machine;
    const std::string name(wire_id(c.client));
    testing::write_stub_program(machine.home.at("a"), name, c.output, c.exit_code);
    const Compatibility found = machine.detect(c.client);
    EXPECT_TRUE(found.installed) << c.output;
    EXPECT_EQ(found.version, c.version) << c.output;
    EXPECT_EQ(found.warnings, c.warnings) << c.output;
    EXPECT_EQ(found.blocked, std::nullopt);
  }
}

TEST(DetectClient, AProgramThatCannotStartCountsAsInstalledWithoutVersion) {
  Machine machine;
  testing::write_stub_program(machine.home.at("a"), "claude", "2.0.14\n");
  machine.os.fail(Op::StartProgram);
  const Compatibility found = machine.detect(Client::Claude);
  EXPECT_TRUE(found.installed);
  EXPECT_EQ(found.version, std::nullopt);
}

struct ExtensionCase {
  std::string folder;
  std::optional<std::string> manifest;  // package.json; none: no such file
  bool installed;
  std::optional<std::string> version;
};

TEST(DetectClient, OneVscodeExtensionFolder) {
  const std::string manifest = R"({"name":"claude-code","version":"2.0.1"})";
  const std::vector<ExtensionCase> cases = {
      {"anthropic.claude-code-2.0.1", manifest, true, "2.0.1"},
      {"anthropic.claude-code-2.0.1-linux-x64", manifest, true, "2.0.1"},
      {"anthropic.claude-code-", manifest, true, "2.0.1"},
      {"anthropic.claude-code-\xFF", manifest, true, "2.0.1"},
      {"Anthropic.Claude-Code-2.0.1", manifest, false, std::nullopt},
      {"anthropic.claude-code", manifest, false, std::nullopt},
      {"xanthropic.claude-code-2.0.1", manifest, false, std::nullopt},
      {"anthropic.claude-code-2.0.1", R"({"name":"claude-code"})", true, std::nullopt},
      {"anthropic.claude-code-2.0.1", R"({"version":201})", true, std::nullopt},
      {"anthropic.claude-code-2.0.1", R"(["version","2.0.1"])", true, std::nullopt},
      {"anthropic.claude-code-2.0.1", R"({"version":"2.0.1",})", true, std::nullopt},
      {"anthropic.claude-code-2.0.1", "{\"version\":\"2.0.\xFF\"}", true, std::nullopt},
      {"anthropic.claude-code-2.0.1", std::nullopt, true, std::nullopt},
  };
  for (const auto& c : cases) {
    Machine machine;
    const std::string folder = machine.home.at(".vscode/extensions/" + c.folder);
    fs::create_directories(testing::native_path(folder));
    if (c.manifest) testing::write_file(platform::join(folder, "package.json"), *c.manifest);
    const Compatibility found = machine.detect(Client::ClaudeVscode);
    EXPECT_EQ(found.installed, c.installed) << c.folder << " " << c.manifest.value_or("-");
    EXPECT_EQ(found.version, c.version) << c.folder << " " << c.manifest.value_or("-");
  }
}

TEST(DetectClient, TheLastListedExtensionFolderGivesTheVersion) {
  Machine machine;
  const std::string extensions = machine.home.at(".vscode/extensions");
  for (const std::string version : {"2.0.1", "2.0.9"}) {
    testing::write_file(
        platform::join(extensions, "anthropic.claude-code-" + version + "/package.json"),
                        R"({"version":")" + version + R"("})");
  }
  const auto listed = machine.os.list_directory(extensions);
  ASSERT_TRUE(listed && listed->size() == 2u);
  EXPECT_EQ(machine.detect(Client::ClaudeVscode).version,
            listed->back().substr(std::string("anthropic.claude-code-").size()));
}

TEST(DetectClient, AnUnreadableManifestLeavesTheVersionOfAnotherFolder) {
  Machine machine;
  const std::string extensions = machine.home.at(".vscode/extensions");
  testing::write_file(platform::join(extensions, "anthropic.claude-code-2.0.1/package.json"),
                      R"({"version":"2.0.1"})");
  testing::write_file(platform::join(extensions, "anthropic.claude-code-2.0.9/package.json"),
                      R"({"version":"2.0.9"})");
  machine.os.fail(Op::ReadFile, testing::path_contains("2.0.9"));
  EXPECT_EQ(machine.detect(Client::ClaudeVscode).version, "2.0.1");
}

TEST(DetectClient, AnUnlistableExtensionsFolderFindsNothing) {
  Machine machine;
  testing::write_file(machine.home.at(".vscode/extensions/anthropic.claude-code-2.0.1/package.json"),
                      R"({"version":"2.0.1"})");
  machine.os.fail(Op::ListDirectory);
  const Compatibility found = machine.detect(Client::ClaudeVscode);
  EXPECT_FALSE(found.installed);
  EXPECT_EQ(found.version, std::nullopt);
}

using Values = std::optional<std::vector<RegistryValue>>;

TEST(DetectClient, PolicyRule) {
  struct Case {
    std::string name;
    Values machine;
    Values user;
    bool managed;
    std::vector<RegistryHive> asked;
  };
  const RegistryValue provider{"inferenceProvider", RegistryValueType::String};
  const RegistryValue other{"otherSetting", RegistryValueType::String};
  const std::vector<RegistryHive> both = {RegistryHive::LocalMachine, RegistryHive::CurrentUser};
  const std::vector<RegistryHive> machine_only = {RegistryHive::LocalMachine};
  const std::vector<Case> cases = {
      {"no keys", std::nullopt, std::nullopt, false, both},
      {"user string", std::nullopt, Values{{provider}}, true, both},
      {"user number, any case", std::nullopt,
       Values{{{"INFERENCEPROVIDER", RegistryValueType::Dword}}}, true, both},
      {"user expandable string", std::nullopt,
       Values{{{"inferenceprovider", RegistryValueType::ExpandString}}}, true, both},
      {"user value of another type", std::nullopt,
       Values{{{"inferenceProvider", RegistryValueType::Other}}}, false, both},
      {"machine key with another value decides", Values{{other}}, Values{{provider}}, false,
       machine_only},
      {"machine key with the value decides", Values{{provider}}, Values{{other}}, true,
       machine_only},
      {"machine key empty", Values{std::vector<RegistryValue>{}}, Values{{provider}}, true, both},
      {"machine key with only other types", Values{{{"x", RegistryValueType::Other}}},
       Values{{provider}}, true, both},
      {"machine: provider of another type beside a string",
       Values{{{"inferenceProvider", RegistryValueType::Other}, other}}, Values{{provider}},
       false, machine_only},
      {"a longer name", std::nullopt,
       Values{{{"inferenceProviders", RegistryValueType::String}}}, false, both},
      {"non-ASCII case folding does not count", std::nullopt,
       Values{{{"\xC4\xB1nferenceProvider", RegistryValueType::String}}}, false, both},
  };
  for (const auto& c : cases) {
    std::vector<RegistryHive> asked;
    const bool managed = inference_provider_managed([&](RegistryHive hive) {
      asked.push_back(hive);
      return hive == RegistryHive::LocalMachine ? c.machine : c.user;
    });
    EXPECT_EQ(managed, c.managed) << c.name;
    EXPECT_EQ(asked, c.asked) << c.name;
  }
}

TEST(DetectClient, ManagedDesktopIsBlockedWhetherOrNotInstalled) {
  Machine machine;
  machine.os.set_policy_values(RegistryHive::CurrentUser,
                               Values{{{"inferenceProvider", RegistryValueType::Dword}}});
  const Compatibility found = machine.detect(Client::ClaudeDesktop);
  EXPECT_EQ(found.blocked, kPolicyBlock);
  EXPECT_EQ(found.warnings, (std::vector<std::string>{not_found("Claude 桌面版"), kDirectoryNote}));
  for (const auto& call : machine.os.calls_of(Op::PolicyValues)) {
    EXPECT_EQ(call.path, R"(SOFTWARE\Policies\Claude)");
  }
  EXPECT_EQ(machine.os.count(Op::PolicyValues), 2u);
}

TEST(DetectClient, NotesOfEveryClientFoundAndNotFound) {
  struct Case {
    Client client;
    std::vector<std::string> absent;
    std::vector<std::string> present;
  };
  const std::vector<Case> cases = {
      {Client::Claude, {not_found("Claude Code 终端版")}, {}},
      {Client::Codex, {not_found("Codex 终端版"), kSharedCodex}, {kSharedCodex}},
      {Client::ClaudeDesktop, {not_found("Claude 桌面版"), kDirectoryNote}, {kDirectoryNote}},
      {Client::ClaudeVscode, {not_found("Claude Code · VS Code"), kVscodeNote}, {kVscodeNote}},
      {Client::CodexDesktop,
       {not_found("Codex 桌面版"), kDirectoryNote, kSharedCodex},
       {kDirectoryNote, kSharedCodex}},
  };
  Machine empty;
  Machine full;
  const ConfigLocations locations = full.home.locations();
  testing::write_stub_program(full.home.at("a"), "claude", "2.0.14\n");
  testing::write_stub_program(full.home.at("a"), "codex", "0.46.0\n");
  fs::create_directories(testing::native_path(locations.claude_desktop_dir));
  fs::create_directories(testing::native_path(locations.codex_dir));
  fs::create_directories(
      testing::native_path(full.home.at(".vscode/extensions/anthropic.claude-code-2.0.1")));
  for (const auto& c : cases) {
    const Compatibility absent = empty.detect(c.client);
    EXPECT_FALSE(absent.installed) << wire_id(c.client);
    EXPECT_EQ(absent.version, std::nullopt) << wire_id(c.client);
    EXPECT_EQ(absent.warnings, c.absent) << wire_id(c.client);
    const Compatibility present = full.detect(c.client);
    EXPECT_TRUE(present.installed) << wire_id(c.client);
    EXPECT_EQ(present.warnings, c.present) << wire_id(c.client);
    EXPECT_EQ(present.blocked, std::nullopt) << wire_id(c.client);
  }
  EXPECT_TRUE(empty.started().empty());
}

TEST(DetectClient, ADesktopPathThatIsAFileIsNotAnInstallation) {
  Machine machine;
  const ConfigLocations locations = machine.home.locations();
  testing::write_file(locations.claude_desktop_dir, "");
  testing::write_file(locations.codex_dir, "");
  EXPECT_FALSE(machine.detect(Client::ClaudeDesktop).installed);
  EXPECT_FALSE(machine.detect(Client::CodexDesktop).installed);
}

TEST(Guidance, NextStepsDependOnTheEntryPointNotOnTheSharedConfiguration) {
  EXPECT_EQ(next_steps(Client::Codex),
            (std::vector<std::string>{
                "退出当前 Codex 进程并重新运行 codex。",
                "输入 /status，确认 Tarvox Connect 服务和所选模型。桌面版也需重启后生效。"}));
  EXPECT_EQ(next_steps(Client::CodexDesktop),
            (std::vector<std::string>{
                "完全退出 Codex 桌面应用，再重新打开；本地旧聊天可继续使用导入的 API。",
                "在模型菜单选择上游支持的推理强度；长文和压缩请求使用同一 "
                "API。云端任务及其他自定义服务的聊天不会自动迁移。"}));
  EXPECT_EQ(next_steps(Client::ClaudeDesktop).size(), 3u);
  EXPECT_EQ(next_steps(Client::ClaudeDesktop)[1],
            "进入第三方推理模式；若显示部署方式选择器，请选第三方服务。Chat、Cowork 和本地 Code "
            "使用同一中转站。");
  EXPECT_EQ(next_steps(Client::ClaudeVscode),
            (std::vector<std::string>{
                "在 VS Code 执行 Developer: Reload Window，再新建 Claude Code 会话。",
                "已开启 claudeCode.disableLoginPrompt，扩展不再显示登录页，无需登录 Claude 账号。",
                "确认使用默认 VS Code Profile；工作区设置可能覆盖用户设置。"}));
}

}  // namespace
}  // namespace tarvox
