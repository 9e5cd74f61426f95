#include "shell/cli/command_line.h"

#include <CLI/CLI.hpp>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "shell/cli/cli.h"
#include "shell/cli/default_station.h"

namespace tarvox::shell::cli {
namespace {

constexpr std::string_view kProgram = "tarvox-connect";

constexpr const char* kKeyRefused =
    "不接受 --key：命令行参数本机其他用户可以看到，也会留在 shell 历史中。"
    "请改用环境变量 TARVOX_API_KEY、--key-file 文件 或 --key-stdin；"
    "在终端中不提供密钥时会提示输入（不回显）。";

struct SubcommandInfo {
  Subcommand subcommand;
  const char* name;
  const char* description;
  const char* example;
};

constexpr std::array<SubcommandInfo, 6> kSubcommands = {{
    {Subcommand::Status, "status",
     "列出五个客户端的安装情况、版本、阻止导入的原因、提示、配置文件与备份状态。",
     "示例：\n  tarvox-connect status\n  tarvox-connect status --json"},
    {Subcommand::Models, "models", "用 API 密钥获取中转站的模型目录，列出可用模型的 ID 和名称。",
     "示例：\n  TARVOX_API_KEY=sk-... tarvox-connect models --client codex"},
    {Subcommand::Import, "import",
     "获取模型目录、检查所选模型，并把中转站、密钥和模型写入客户端配置（写入前备份）。",
     "示例：\n  tarvox-connect import --client claude --key-file ~/.tarvox-key \\\n"
     "    --models claude-sonnet-4-5,claude-opus-4-1 --default claude-opus-4-1 --dry-run"},
    {Subcommand::Restore, "restore", "预览并恢复客户端在导入前的配置。",
     "示例：\n  tarvox-connect restore --client codex --dry-run\n"
     "  tarvox-connect restore --client codex --yes"},
    {Subcommand::Points, "points", "列出所有客户端的恢复点。", "示例：\n  tarvox-connect points"},
    {Subcommand::Test, "test",
     "向中转站发送一次简短的请求（与客户端自己发出的相同），测试中转站、密钥和模型能否使用。"
     "中转站可能会计入这次请求。",
     "示例：\n  tarvox-connect test --client codex\n"
     "  TARVOX_API_KEY=sk-... tarvox-connect test --client claude --model claude-sonnet-4-5"},
}};

// What the options write into, filled by CLI11: the command itself, and the
// words that are checked or converted before they join it.
struct Values {
  ParsedCommand parsed;
  std::string client;
  std::string key_file;
  std::string key;  // only ever tested for presence
  std::string test_model;
};

struct Options {
  CLI::Option* client = nullptr;
  CLI::Option* key_file = nullptr;
  CLI::Option* key = nullptr;
  CLI::Option* models = nullptr;
  CLI::Option* default_model = nullptr;
  CLI::Option* test_model = nullptr;
};

// CLI11's layout with Chinese headings and punctuation: usage line first,
// then what the subcommand does, its options and its example.
class HelpFormatter : public CLI::Formatter {
 public:
  HelpFormatter() { column_width(34); }

  std::string make_usage(const CLI::App*, std::string name) const override {
    return "用法：" + name + " [选项]\n";
  }

  std::string make_group(std::string group, bool is_positional,
                         std::vector<const CLI::Option*> options) const override {
    std::string text = "\n" + group + "：\n";
    for (const CLI::Option* option : options) text += make_option(option, is_positional);
    return text;
  }

  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override {
    std::string groups = make_groups(app, mode);
    while (groups.ends_with("\n\n")) groups.pop_back();
    return make_usage(app, name) + make_description(app) + groups + "\n" + make_footer(app);
  }
};

std::string client_choices() {
  std::string choices;
  for (const Client client : kAllClients) {
    if (!choices.empty()) choices += "、";
    choices += wire_id(client);
  }
  return choices;
}

void add_client(CLI::App& sub, Values& values, Options& options) {
  options.client =
      sub.add_option("--client", values.client, "客户端（必填）：" + client_choices() + "。")
          ->option_text("ID");
}

void add_key_options(CLI::App& sub, Values& values, Options& options) {
  sub.add_option("--station", values.parsed.station,
                 "中转站的 API 地址，默认是页面提供的 " + std::string(kDefaultStation) + "。")
      ->option_text("URL");
  options.key_file = sub.add_option("--key-file", values.key_file, "从文件的第一行读取 API 密钥。")
                         ->option_text("PATH");
  sub.add_flag("--key-stdin", values.parsed.key.from_stdin, "从标准输入的第一行读取 API 密钥。");
  // Present only to refuse it with a useful message; hidden from the help.
  options.key = sub.add_option("--key", values.key)->expected(0, 1)->group("");
}

void add_json(CLI::App& sub, Values& values, const char* what) {
  sub.add_flag("--json", values.parsed.json, what);
}

void define_options(Subcommand subcommand, CLI::App& sub, Values& values, Options& options) {
  switch (subcommand) {
    case Subcommand::Status:
      add_json(sub, values, "输出与命令桥相同的 JSON 状态记录。");
      return;
    case Subcommand::Points:
      add_json(sub, values, "输出与命令桥相同的 JSON 恢复点列表。");
      return;
    case Subcommand::Models:
      add_client(sub, values, options);
      add_key_options(sub, values, options);
      add_json(sub, values, "输出与命令桥相同的 JSON 模型目录记录。");
      return;
    case Subcommand::Import:
      add_client(sub, values, options);
      add_key_options(sub, values, options);
      options.models = sub.add_option("--models", values.parsed.models,
                                      "要导入的模型 ID（必填），用逗号或空格分隔，可重复给出。")
                           ->option_text("ID[,ID...]")
                           ->delimiter(',');
      options.default_model = sub.add_option("--default", values.parsed.default_model,
                                             "默认模型（必填），须是所选模型之一。")
                                  ->option_text("ID");
      sub.add_flag("--dry-run", values.parsed.dry_run, "只显示将要写入的改动，不写任何文件。");
      sub.add_flag("--yes", values.parsed.yes, "不询问，直接写入（标准输入不是终端时必须给出）。");
      add_json(sub, values, "输出与命令桥相同的 JSON 导入结果。");
      return;
    case Subcommand::Test:
      add_client(sub, values, options);
      options.test_model =
          sub.add_option("--model", values.test_model,
                         "导入前测试：先用密钥获取模型目录，再测试此模型；不给出时测试客户端当前的配置。")
              ->option_text("ID");
      add_key_options(sub, values, options);
      add_json(sub, values, "输出与命令桥相同的 JSON 测试结果。");
      return;
    case Subcommand::Restore:
      add_client(sub, values, options);
      sub.add_flag("--dry-run", values.parsed.dry_run, "只显示恢复预览和改动，不写任何文件。");
      sub.add_flag("--yes", values.parsed.yes, "不询问，直接恢复（标准输入不是终端时必须给出）。");
      sub.add_flag("--overwrite-modified", values.parsed.overwrite_modified,
                   "导入后又被修改过的文件也恢复（修改会保存在恢复副本中）。");
      add_json(sub, values, "输出与命令桥相同的 JSON 恢复结果。");
      return;
  }
}

std::string with_help_hint(std::string message, std::string_view subcommand) {
  return message + "\n运行 " + std::string(kProgram) + " " + std::string(subcommand) +
         " --help 查看用法。\n";
}

// An unrecognised argument is named only when it is an option; everything
// else might be a key typed in the wrong place.
std::string extras_message(const std::vector<std::string>& extras) {
  for (const std::string& extra : extras) {
    if (extra.size() > 1 && extra.front() == '-') {
      return "无法识别的选项：" + extra.substr(0, extra.find('=')) + "。";
    }
  }
  return "多余的参数。";
}

std::optional<std::string> missing_option(const ParsedCommand& parsed, const Options& options) {
  if (options.client != nullptr && options.client->count() == 0) return "缺少 --client。";
  if (options.models != nullptr && options.models->count() == 0) return "缺少 --models。";
  if (options.default_model != nullptr && options.default_model->count() == 0) {
    return "缺少 --default。";
  }
  if (parsed.key.file && parsed.key.from_stdin) return "--key-file 与 --key-stdin 只能选一个。";
  return std::nullopt;
}

// Form checks after CLI11 has read the words: the refused --key, the
// required options and a known client id.
CommandLine checked(Subcommand subcommand, const CLI::App& sub, const Values& values,
                    const Options& options) {
  if (options.key != nullptr && options.key->count() > 0) {
    return {std::nullopt, {}, with_help_hint(kKeyRefused, sub.get_name())};
  }
  if (auto extras = sub.remaining(); !extras.empty()) {
    return {std::nullopt, {}, with_help_hint(extras_message(extras), sub.get_name())};
  }
  ParsedCommand parsed = values.parsed;
  parsed.subcommand = subcommand;
  if (options.key_file != nullptr && options.key_file->count() > 0) {
    parsed.key.file = values.key_file;
  }
  if (options.test_model != nullptr && options.test_model->count() > 0) {
    parsed.test_model = values.test_model;
  }
  if (auto missing = missing_option(parsed, options)) {
    return {std::nullopt, {}, with_help_hint(*missing, sub.get_name())};
  }
  if (options.client != nullptr) {
    auto client = client_from_wire_id(values.client);
    if (!client) {
      return {
          std::nullopt,
          {},
          with_help_hint("未知的客户端：" + values.client + "。可选：" + client_choices() + "。",
                         sub.get_name())};
    }
    parsed.client = *client;
  }
  return {std::move(parsed), {}, {}};
}

}  // namespace

bool is_subcommand(std::string_view word) {
  for (const SubcommandInfo& info : kSubcommands) {
    if (word == info.name) return true;
  }
  return false;
}

CommandLine parse_command_line(int argc, const char* const* argv) {
  CLI::App app("Tarvox Connect", std::string(kProgram));
  app.formatter(std::make_shared<HelpFormatter>());
  app.option_defaults()->group("选项");
  app.set_help_flag("-h,--help", "显示本说明。");
  app.require_subcommand(1);

  Values values;
  values.parsed.station = kDefaultStation;
  std::array<Options, kSubcommands.size()> options{};
  std::array<CLI::App*, kSubcommands.size()> subs{};
  for (std::size_t i = 0; i < kSubcommands.size(); ++i) {
    const SubcommandInfo& info = kSubcommands[i];
    subs[i] = app.add_subcommand(info.name, info.description);
    subs[i]->set_help_flag("-h,--help", "显示本说明。");
    subs[i]->footer(info.example);
    subs[i]->allow_extras();
    define_options(info.subcommand, *subs[i], values, options[i]);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return {std::nullopt, app.help(), {}};
  } catch (const CLI::ParseError&) {
    // CLI11's own texts are English and may quote a value; say it plainly.
    const auto chosen = app.get_subcommands();
    const std::string name = chosen.empty() ? std::string(argv[1]) : chosen.front()->get_name();
    return {std::nullopt, {}, with_help_hint("命令行参数无效。", name)};
  }
  for (std::size_t i = 0; i < kSubcommands.size(); ++i) {
    if (subs[i]->parsed()) return checked(kSubcommands[i].subcommand, *subs[i], values, options[i]);
  }
  return {std::nullopt, {}, with_help_hint("缺少子命令。", "")};
}

}  // namespace tarvox::shell::cli
