// restore: the restore preview with a diff of every file from its current text
// back to the recorded one, the question, then the bridge's restore_config
// with the review id of exactly the preview that was shown.

#include "app/arguments.h"
#include "restore/restore_preview.h"
#include "shell/cli/file_diff.h"
#include "shell/cli/record_views.h"
#include "shell/cli/subcommands.h"
#include "shell/cli/write_step.h"

namespace tarvox::shell::cli {
namespace {

struct Reviewed {
  json::Value point;  // the bridge's RestorePoint of the client
  std::string review_id;
  std::vector<FileDiff> diffs;
};

std::vector<FileVersions> versions_of(const restore::RestorePreview& preview) {
  std::vector<FileVersions> files;
  const auto& entries = preview.record.backup.entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    files.push_back(
        {entries[i].kind, preview.files[i].path, preview.current[i], entries[i].before});
  }
  return files;
}

json::Value point_of(Session& session, Client client) {
  auto points = session.call("restore_points", json::Value::object());
  for (const json::Value& point : points.value_or(json::Value::array())) {
    if (point["client"] == storage_id(client)) return point;
  }
  return json::Value::object();
}

Result<Reviewed> review(Session& session, Client client) {
  auto preview = restore::preview_restore(session.os(), session.state().locations(), client);
  if (!preview) return fail(preview.error());
  return Reviewed{point_of(session, client), preview->review_id,
                  file_diffs(versions_of(*preview), "")};
}

std::string summary(const Reviewed& reviewed, const Style& style) {
  return point_view(reviewed.point, style) + diffs_text(reviewed.diffs, style);
}

json::Value restore_arguments(const ParsedCommand& command, const Reviewed& reviewed) {
  return app::encode_restore_arguments(
      {command.client, reviewed.review_id, command.overwrite_modified});
}

}  // namespace

int run_restore(Session& session, const ParsedCommand& command) {
  if (auto refused = refuse_unconfirmable(session, command)) return *refused;
  auto reviewed = review(session, command.client);
  if (!reviewed) return session.failed(reviewed.error());
  if (command.dry_run) {
    return show_dry_run(session, command, reviewed->point, reviewed->diffs,
                        summary(*reviewed, session.out_style()));
  }
  session.tell(summary(*reviewed, session.err_style()));
  if (!confirmed(session, command)) return declined(session);
  return write_now(session, command, "restore_config", restore_arguments(command, *reviewed),
                   restore_result_view);
}

}  // namespace tarvox::shell::cli
