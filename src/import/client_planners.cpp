#include "import/client_planners.h"

#include "adapters/claude_settings.h"
#include "adapters/codex_config.h"
#include "adapters/desktop_config.h"
#include "adapters/vscode_config.h"

namespace tarvox {
namespace {

// Claude Code in VS Code reads the terminal client's settings too, so both
// files change, the shared settings first.
Result<std::vector<FileChange>> plan_claude_code(platform::Platform& os,
                                                 const ConfigLocations& locations,
                                                 const ImportPlan& plan, bool with_vscode) {
  auto settings = plan_claude_settings(os, locations, plan);
  if (!settings) return fail(settings.error());
  std::vector<FileChange> changes{std::move(*settings)};
  if (with_vscode) {
    auto vscode = plan_vscode_settings(os, locations, plan);
    if (!vscode) return fail(vscode.error());
    changes.push_back(std::move(*vscode));
  }
  return changes;
}

}  // namespace

Result<std::vector<FileChange>> plan_client_changes(platform::Platform& os,
                                                    const ConfigLocations& locations,
                                                    const ImportPlan& plan) {
  switch (plan.client) {
    case Client::Claude:
      return plan_claude_code(os, locations, plan, false);
    case Client::ClaudeVscode:
      return plan_claude_code(os, locations, plan, true);
    case Client::ClaudeDesktop:
      return plan_claude_desktop(os, locations, plan);
    case Client::Codex:
    case Client::CodexDesktop:
      break;
  }
  return plan_codex_changes(os, locations, plan);
}

}  // namespace tarvox
