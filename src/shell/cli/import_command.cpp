// import: discovery, the selection check and the planning exactly as the
// import runs them, the summary (or, for a dry run, the result) with a diff of
// every file that would change, the question, then the bridge's import_config.

#include "app/arguments.h"
#include "app/import_config.h"
#include "platform/paths.h"
#include "shell/cli/discovery.h"
#include "shell/cli/file_diff.h"
#include "shell/cli/key_input.h"
#include "shell/cli/record_views.h"
#include "shell/cli/spinner.h"
#include "shell/cli/subcommands.h"
#include "shell/cli/write_step.h"
#include "station/address_rules.h"

namespace tarvox::shell::cli {
namespace {

struct Planned {
  app::SelectionInput selection;
  ImportPreview preview;
  std::vector<FileDiff> diffs;
};

std::vector<FileVersions> versions_of(const ConfigLocations& locations,
                                      const std::vector<FileChange>& changes) {
  std::vector<FileVersions> files;
  for (const FileChange& change : changes) {
    files.push_back({change.kind, platform::display(path_of(locations, change.kind)), change.before,
                     change.after});
  }
  return files;
}

Result<Planned> plan(Session& session, const ParsedCommand& command, const std::string& key) {
  auto discovery = discover(session, command, key);
  if (!discovery) return fail(discovery.error());
  app::SelectionInput selection{(*discovery)["discoveryId"].get<std::string>(), command.models,
                                command.default_model};
  Result<ImportPreview> preview;
  {
    Spinner spinner(session.terminal().errors, "正在检测客户端并计算改动");
    preview = app::preview_import_config(session.state(), selection);
  }
  if (!preview) return fail(preview.error());
  // The files hold the key as the core wrote it: checked and trimmed.
  const std::string written_key = station::check_api_key(key).value_or(key);
  auto diffs = file_diffs(versions_of(session.state().locations(), preview->changes), written_key);
  return Planned{std::move(selection), std::move(*preview), std::move(diffs)};
}

std::string summary(const Planned& planned, const Style& style) {
  const std::string client(wire_id(planned.preview.result.client));
  if (planned.diffs.empty()) return client + "：配置已是最新，无需更改。\n";
  return client + "：将修改 " + std::to_string(planned.diffs.size()) + " 个文件。\n" +
         diffs_text(planned.diffs, style);
}

}  // namespace

int run_import(Session& session, const ParsedCommand& command) {
  if (auto refused = refuse_unconfirmable(session, command)) return *refused;
  auto key = read_api_key(session, command.key);
  if (!key) return key.error();
  auto planned = plan(session, command, *key);
  if (!planned) return session.failed(planned.error());
  if (command.dry_run) {
    const json::Value result = app::to_json(planned->preview.result);
    const Style& style = session.out_style();
    return show_dry_run(session, command, result, planned->diffs,
                        summary(*planned, style) + warnings_view(result["warnings"], style));
  }
  session.tell(summary(*planned, session.err_style()));
  // Nothing to change needs no question; the import still runs and says so.
  if (!planned->diffs.empty() && !confirmed(session, command)) return declined(session);
  return write_now(session, command, "import_config",
                   app::encode_selection_arguments(planned->selection), import_result_view);
}

}  // namespace tarvox::shell::cli
