// The real executable, started as a separate process with a private home.

#include <gtest/gtest.h>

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
  EXPECT_NE(help.out.find("--stdio"), std::string::npos);

  const auto unknown = run({"--bogus"});
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_NE(unknown.err.find("--stdio"), std::string::npos);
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
