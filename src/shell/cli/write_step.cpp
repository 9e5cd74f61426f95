#include "shell/cli/write_step.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "shell/cli/exit_codes.h"
#include "shell/cli/interrupt.h"
#include "shell/cli/spinner.h"
#include "shell/cli/terminal.h"

namespace tarvox::shell::cli {
namespace {

constexpr const char* kNeedsYes =
    "标准输入不是终端，无法询问是否继续：请加 --yes，或用 --dry-run 只查看改动。";

std::string lower_trimmed(std::string answer) {
  const auto first = answer.find_first_not_of(" \t\r");
  const auto last = answer.find_last_not_of(" \t\r");
  answer = first == std::string::npos ? "" : answer.substr(first, last - first + 1);
  std::transform(answer.begin(), answer.end(), answer.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return answer;
}

}  // namespace

std::optional<int> refuse_unconfirmable(Session& session, const ParsedCommand& command) {
  if (command.dry_run || command.yes || session.terminal().input) return std::nullopt;
  return session.usage_error(kNeedsYes);
}

bool confirmed(Session& session, const ParsedCommand& command) {
  if (command.yes) return true;
  session.tell("继续？[y/N] ");
  const std::string answer = lower_trimmed(read_line().value_or(""));
  return answer == "y" || answer == "yes";
}

int declined(Session& session) { return session.failed("已取消，未修改任何文件。"); }

int show_dry_run(Session& session, const ParsedCommand& command, json::Value record,
                 const std::vector<FileDiff>& diffs, std::string_view summary) {
  int status = kExitOk;
  if (command.json) {
    record["dryRun"] = true;
    record["diffs"] = to_json(diffs);
    status = session.print_json(record);
  } else {
    session.print(summary);
  }
  session.tell("试运行：未写入任何文件。\n");
  return status;
}

int write_now(Session& session, const ParsedCommand& command, std::string_view name,
              const json::Value& args, View view) {
  hold_interrupts();
  app::Reply reply;
  {
    Spinner spinner(session.terminal().errors, "正在写入配置");
    reply = session.call(name, args);
  }
  const int status = session.report(reply, command.json, view);
  return interrupt_pending() ? kExitInterrupted : status;
}

}  // namespace tarvox::shell::cli
