// The real executable, started as a separate process with a private home.

#include <gtest/gtest.h>

#include "shell/cli/default_station.h"
#include "support/process.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

class CliTest : public ::testing::Test {
 protected:
  testing::ProcessOutput run(std::vector<std::string> arguments, const std::string& input = "",
                             std::vector<std::string> extra_env = {}) {
    arguments.insert(arguments.begin(), TARVOX_BINARY);
    std::vector<std::string> env = {"HOME=" + home.path(), "PATH=/usr/bin:/bin"};
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    return testing::run_process(arguments, env, input);
  }

  testing::TempHome home;
};

TEST_F(CliTest, VersionAndHelp) {
  const auto version = run({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "Tarvox Connect 0.2.0\n");

  const auto help = run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* word :
       {"--stdio", "--automation", "status", "models", "import", "restore", "points"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }

  const auto unknown = run({"--bogus"});
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_NE(unknown.err.find("--stdio"), std::string::npos);
}

TEST_F(CliTest, EverySubcommandHasHelpWithAnExample) {
  for (const std::string subcommand : {"status", "models", "import", "restore", "points"}) {
    SCOPED_TRACE(subcommand);
    const auto help = run({subcommand, "--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_TRUE(help.out.starts_with("用法：tarvox-connect " + subcommand + " [选项]\n"))
        << help.out;
    EXPECT_NE(help.out.find("示例：\n  "), std::string::npos);
    EXPECT_NE(help.out.find("tarvox-connect " + subcommand + " "), std::string::npos);
    EXPECT_EQ(help.err, "");
  }
}

TEST_F(CliTest, UsageErrorsExitTwoAndTouchNothing) {
  const std::vector<std::vector<std::string>> lines = {
      {"import", "--client", "claude", "--models", "m"},  // no --default
      {"models"},                                         // no --client
      {"restore", "--client", "Codex", "--dry-run"},      // ids are exact
      {"points", "--bogus"},
      {"status", "extra"},
      {"models", "--client"},
  };
  for (const auto& line : lines) {
    const auto result = run(line);
    EXPECT_EQ(result.exit_code, 2) << line.front();
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("--help 查看用法。"), std::string::npos) << result.err;
  }
  EXPECT_TRUE(testing::list_dir(home.path()).empty());
}

// The terminal's default station is the one the page offers first.
TEST_F(CliTest, DefaultStationIsThePagesFirst) {
  const auto constants = testing::read_file(std::string(TARVOX_UI_DIR) + "/lib/constants.js");
  ASSERT_TRUE(constants.has_value());
  const std::string declaration =
      "DEFAULT_STATION_URL = '" + std::string(shell::cli::kDefaultStation) + "';";
  EXPECT_NE(constants->find(declaration), std::string::npos);
}

TEST_F(CliTest, StdioAnswersEveryLineAndExitsAtEndOfInput) {
  const auto result = run({"--stdio"},
                          R"({"id":7,"cmd":"no_such_command","args":{}})" "\n"
                          "{}\n");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out,
            R"({"id":7,"ok":false,"error":"未知命令。"})" "\n"
            R"({"id":null,"ok":false,"error":"请求格式无效：每行应为含 id、cmd 和 args 的 JSON 对象。"})"
            "\n");
  EXPECT_EQ(result.err, "");
  // Answering requests creates nothing in the home.
  EXPECT_TRUE(testing::list_dir(home.path()).empty());
}

TEST_F(CliTest, StdioRefusesArgumentsThatDoNotDecode) {
  const auto result = run(
      {"--stdio"},
      R"({"id":1,"cmd":"discover_models","args":{"input":{"client":"codex","apiKey":"k"}}})" "\n"
      R"({"id":2,"cmd":"discover_models","args":{"input":{"client":"Codex","apiKey":"k","baseUrl":"u"}}})" "\n"
      R"({"id":3,"cmd":"discover_models","args":{"input":{"client":"codex","apiKey":1,"baseUrl":"u"}}})" "\n"
      R"({"id":4,"cmd":"discover_models","args":{"input":{"client":"codex","apiKey":"k","baseUrl":"u","x":0}}})" "\n");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out,
            R"({"id":1,"ok":false,"error":"参数无效：缺少 input.baseUrl。"})" "\n"
            R"({"id":2,"ok":false,"error":"参数无效：input.client 不是已知的客户端。"})" "\n"
            R"({"id":3,"ok":false,"error":"参数无效：input.apiKey 的类型不对。"})" "\n"
            R"({"id":4,"ok":false,"error":"参数无效：input 含有多余的键。"})" "\n");
}

TEST_F(CliTest, BadLocationOverrideEndsStartUp) {
  const auto result = run({"--stdio"}, "", {"CLAUDE_CONFIG_DIR=relative/dir", "CODEX_HOME=x"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "CLAUDE_CONFIG_DIR 必须是绝对路径。\n");
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(testing::list_dir(home.path()).empty());
}

}  // namespace
}  // namespace tarvox
