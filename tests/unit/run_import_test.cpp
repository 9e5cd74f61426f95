// The import sequence between a validated plan and the disk: what stops it
// before anything is written, and what a finished import reports.

#include <gtest/gtest.h>

#include <functional>

#include "adapters/codex_catalog.h"
#include "import/run_import.h"
#include "storage/file_kind.h"
#include "storage/write_lock.h"
#include "support/fault_platform.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

constexpr const char* kKey = "sk-test-import-7d21";
constexpr const char* kChangedBeforeStart = "配置刚被其他程序修改，请关闭客户端后重试。";

ImportPlan plan_for(Client client, std::vector<std::string> models = {"claude-sonnet-4-5"}) {
  ImportPlan plan;
  plan.api_key = kKey;
  plan.base_url = "https://relay.example";
  plan.default_model = models.front();
  plan.selected_models = models;
  plan.client = client;
  if (client == Client::Codex || client == Client::CodexDesktop) {
    plan.catalog = build_codex_catalog(models, json::Value::object()).value();
  }
  return plan;
}

// Another program rewrites one file right after the import's first read of it.
class EditsAfterFirstRead : public testing::FaultPlatform {
 public:
  EditsAfterFirstRead(std::string path, std::string text)
      : path_(std::move(path)), text_(std::move(text)) {}

  std::optional<std::string> read_file(const std::string& path, std::size_t limit) override {
    auto bytes = FaultPlatform::read_file(path, limit);
    if (path == path_ && !edited_) {
      edited_ = true;
      testing::write_file(path_, text_);
    }
    return bytes;
  }

 private:
  std::string path_;
  std::string text_;
  bool edited_ = false;
};

// An organisation policy names the inference provider for the desktop app.
class ManagedDesktop : public testing::FaultPlatform {
 public:
  std::optional<std::vector<platform::RegistryValue>> policy_values(
      platform::RegistryHive hive, const std::string&) override {
    if (hive == platform::RegistryHive::LocalMachine) return std::nullopt;
    return std::vector<platform::RegistryValue>{
        {"InferenceProvider", platform::RegistryValueType::String}};
  }
};

class RunImportTest : public ::testing::Test {
 protected:
  std::string path(FileKind kind) const { return path_of(locations, kind); }
  std::string record(Client client, RecordKind kind = RecordKind::Backup) const {
    return record_path(locations, client, kind);
  }

  testing::TempHome home;
  ConfigLocations locations = home.locations();
  testing::FaultPlatform os;
};

TEST_F(RunImportTest, AFinishedImportReportsTheClientsPrimaryFileAndGuidance) {
  auto result = run_import(os, locations, plan_for(Client::CodexDesktop, {"m1", "m2"}));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->client, Client::CodexDesktop);
  EXPECT_EQ(result->model, "m1");
  EXPECT_EQ(result->selected_models, (std::vector<std::string>{"m1", "m2"}));
  EXPECT_EQ(result->base_url, "https://relay.example");
  EXPECT_TRUE(result->changed);
  EXPECT_EQ(result->config_path, path(FileKind::CodexConfig));
  EXPECT_EQ(result->next_steps.size(), 2u);
  EXPECT_EQ(result->next_steps.front(),
            "完全退出 Codex 桌面应用，再重新打开；本地旧聊天可继续使用导入的 API。");
  EXPECT_EQ(result->warnings,
            (std::vector<std::string>{
                "未在常用位置检测到Codex 桌面版。可以先保存配置；安装或打开支持此配置的版本后才能验证生效。",
                "已定位配置目录；此系统上的客户端版本需手动确认。",
                "Codex 桌面版和终端版共用配置；导入与恢复会同时影响两者的本地会话。"}));
  for (FileKind kind : {FileKind::CodexCatalog, FileKind::CodexAuth, FileKind::CodexConfig}) {
    EXPECT_TRUE(testing::read_file(path(kind))) << kind_name(kind);
  }
  // Both Codex entry points share one record.
  EXPECT_TRUE(testing::read_file(record(Client::Codex)));
}

TEST_F(RunImportTest, AnImportThatChangesNothingWritesNothing) {
  ASSERT_TRUE(run_import(os, locations, plan_for(Client::Claude)));
  const auto settings = testing::read_file(path(FileKind::ClaudeSettings));
  const auto backup = testing::read_file(record(Client::Claude));
  ASSERT_TRUE(settings && backup);
  const std::size_t writes = os.count(testing::Op::ReplaceFile) + os.count(testing::Op::SwapFile);

  auto again = run_import(os, locations, plan_for(Client::Claude));
  ASSERT_TRUE(again) << again.error();
  EXPECT_FALSE(again->changed);
  EXPECT_EQ(os.count(testing::Op::ReplaceFile) + os.count(testing::Op::SwapFile), writes);
  EXPECT_EQ(testing::read_file(path(FileKind::ClaudeSettings)), settings);
  EXPECT_EQ(testing::read_file(record(Client::Claude)), backup);
}

struct Refusal {
  const char* name;
  Client client;
  std::vector<std::string> models;
  std::function<void(const ConfigLocations&)> arrange;
  const char* message;
};

TEST(RunImportRefusalTest, RefusalsBeforeTheTransactionWriteNothing) {
  const auto no_files = [](const ConfigLocations&) {};
  const std::vector<Refusal> refusals = {
      {"pending record of the client", Client::Claude, {"m1"},
       [](const ConfigLocations& at) {
         testing::write_file(record_path(at, Client::Claude, RecordKind::Pending), "{}");
       },
       "上次导入被中断，请先点击恢复配置。"},
      {"pending record of the shared Codex configuration", Client::CodexDesktop, {"m1"},
       [](const ConfigLocations& at) {
         testing::write_file(record_path(at, Client::Codex, RecordKind::Pending), "{}");
       },
       "上次导入被中断，请先点击恢复配置。"},
      {"VS Code settings fail after the Claude settings were planned", Client::ClaudeVscode, {"m1"},
       [](const ConfigLocations& at) {
         testing::write_file(path_of(at, FileKind::ClaudeVscode),
                             R"({"claudeCode.environmentVariables": [], )"
                             R"("claudeCode.environmentVariables": []})");
       },
       "VS Code 中有重复的 claudeCode.environmentVariables 设置，请合并后再导入。"},
      {"a model the desktop app cannot use", Client::ClaudeDesktop, {"gpt-5"}, no_files,
       "Claude 桌面版需要 claude-sonnet-*、claude-opus-*、claude-haiku-* 或 claude-fable-* 模型 ID。"
       "请只勾选兼容模型；其他别名需要中转站提供 Claude 路由。"},
      {"Codex profile", Client::Codex, {"m1"},
       [](const ConfigLocations& at) {
         testing::write_file(path_of(at, FileKind::CodexConfig), "profile = \"work\"\n");
       },
       "Codex 当前启用了自定义 profile，请先切回默认配置后再导入，避免配置被覆盖。"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    testing::TempHome home;
    const ConfigLocations locations = home.locations();
    testing::FaultPlatform os;
    refusal.arrange(locations);

    auto result = run_import(os, locations, plan_for(refusal.client, refusal.models));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), refusal.message);
    EXPECT_EQ(os.count(testing::Op::ReplaceFile) + os.count(testing::Op::SwapFile), 0u);
    EXPECT_FALSE(testing::read_file(path_of(locations, FileKind::ClaudeSettings)));
    EXPECT_FALSE(testing::read_file(
        record_path(locations, storage_client(refusal.client), RecordKind::Backup)));
  }
}

TEST_F(RunImportTest, ASecondHolderOfTheWriteLockStopsTheImport) {
  auto held = acquire_write_lock(os, locations);
  ASSERT_TRUE(held);
  auto result = run_import(os, locations, plan_for(Client::Claude));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "另一个导入操作正在进行，请稍后重试。");
  EXPECT_FALSE(testing::read_file(path(FileKind::ClaudeSettings)));
}

TEST_F(RunImportTest, AFileChangedAfterPlanningStopsTheImportUntouched) {
  const std::string settings = path(FileKind::ClaudeSettings);
  testing::write_file(settings, "{}");
  EditsAfterFirstRead racing(settings, "{\"theme\": \"dark\"}");

  auto result = run_import(racing, locations, plan_for(Client::Claude));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kChangedBeforeStart);
  EXPECT_EQ(testing::read_file(settings), "{\"theme\": \"dark\"}");
  EXPECT_FALSE(testing::read_file(record(Client::Claude)));
  EXPECT_FALSE(testing::read_file(record(Client::Claude, RecordKind::Pending)));
}

TEST_F(RunImportTest, AnOrganisationPolicyBlocksTheDesktopImport) {
  ManagedDesktop managed;
  auto result = run_import(managed, locations, plan_for(Client::ClaudeDesktop));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            "Claude 桌面版的推理服务由组织管理，本地导入不会生效。请由管理员调整网关配置。");
  EXPECT_FALSE(testing::read_file(path(FileKind::ClaudeDesktopProfile)));
}

}  // namespace
}  // namespace tarvox
