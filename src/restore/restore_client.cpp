#include "restore/restore_client.h"

#include <algorithm>
#include <utility>

#include "platform/paths.h"
#include "restore/apply_restore.h"
#include "restore/recovery_copy.h"
#include "restore/restore_preview.h"
#include "storage/guarded_io.h"
#include "storage/write_lock.h"

namespace tarvox::restore {
namespace {

constexpr const char* kStaleReview = "备份或当前配置已经变化，请刷新预览后再恢复。";
constexpr const char* kModifiedSinceImport = "导入后的配置有新改动。请确认备份当前配置后再恢复。";
constexpr const char* kChangedSincePreview = "当前配置又发生变化，请关闭对应客户端并刷新预览。";

Status check_reviewed(const RestorePreview& preview, const std::string& review_id,
                      bool overwrite_modified) {
  if (preview.review_id != review_id) return fail(kStaleReview);
  const bool modified =
      std::any_of(preview.files.begin(), preview.files.end(),
                  [](const RestoreFile& file) { return file.modified_since_import; });
  if (modified && !overwrite_modified) return fail(kModifiedSinceImport);
  return {};
}

// Writing the recovery copy takes time in which a client may write; the copy
// must hold what is about to be replaced.
Status check_unchanged_since_preview(platform::Platform& os, const RestorePreview& preview) {
  const auto& entries = preview.record.backup.entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto current = read_config(os, entries[i].path);
    if (!current) return fail(std::move(current.error()));
    if (*current != preview.current[i]) return fail(kChangedSincePreview);
  }
  return {};
}

std::string with_copy_path(const std::string& message, const std::string& copy_path) {
  return message + " 恢复前的配置已保留在 " + platform::display(copy_path) + "。";
}

}  // namespace

Result<RestoreResult> restore_client(platform::Platform& os, const ConfigLocations& locations,
                                     Client client, const std::string& review_id,
                                     bool overwrite_modified) {
  auto lock = acquire_write_lock(os, locations);
  if (!lock) return fail(std::move(lock.error()));
  auto preview = preview_restore(os, locations, client);
  if (!preview) return fail(std::move(preview.error()));
  if (auto reviewed = check_reviewed(*preview, review_id, overwrite_modified); !reviewed) {
    return fail(reviewed.error());
  }

  auto copy_path = write_recovery_copy(os, locations, *preview);
  if (!copy_path) return fail(std::move(copy_path.error()));
  if (auto unchanged = check_unchanged_since_preview(os, *preview); !unchanged) {
    return fail(unchanged.error());
  }
  if (auto applied = apply_restore(os, *preview); !applied) {
    return fail(with_copy_path(applied.error(), *copy_path));
  }
  return RestoreResult{preview->client, preview->record.backup.entries.size(),
                       platform::display(*copy_path), preview->pending};
}

}  // namespace tarvox::restore
