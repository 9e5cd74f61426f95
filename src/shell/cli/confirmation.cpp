#include "shell/cli/confirmation.h"

#include <algorithm>
#include <cctype>
#include <string>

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

bool confirmed(Session& session) {
  session.tell("继续？[y/N] ");
  const std::string answer = lower_trimmed(read_line().value_or(""));
  return answer == "y" || answer == "yes";
}

}  // namespace tarvox::shell::cli
