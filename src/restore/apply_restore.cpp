#include "restore/apply_restore.h"

#include <utility>

#include "storage/guarded_io.h"

namespace tarvox::restore {
namespace {

constexpr const char* kWrittenMeanwhile = "恢复过程中检测到其他程序写入，操作已停止。";
constexpr const char* kCreatedNotRemoved = "无法撤回新建的配置文件。";
constexpr const char* kVerifyFailed = "恢复后的配置核对失败，请关闭客户端后重试。";
constexpr const char* kRecordNotRemoved = "原配置已写回，但恢复记录未清理，请刷新后重试。";
constexpr const char* kRecordChanged = "恢复记录发生变化，请刷新状态。";

// Each file is read right before it is put back, and compared again as it is
// replaced, so a write by another program since the preview stops the restore
// instead of being overwritten.
Status put_back(platform::Platform& os, const Entry& entry,
                const std::optional<std::string>& previewed) {
  auto current = read_config(os, entry.path);
  if (!current) return fail(std::move(current.error()));
  if (*current != previewed) return fail(kWrittenMeanwhile);
  if (*current == entry.before) return {};
  if (!entry.before) return os.remove_file(entry.path) ? Status{} : fail(kCreatedNotRemoved);
  return write_config(os, entry.path, *entry.before, Expected{previewed, kWrittenMeanwhile});
}

Status undo_pass(platform::Platform& os, const RestorePreview& preview) {
  const auto& entries = preview.record.backup.entries;
  for (std::size_t i = entries.size(); i-- > 0;) {
    if (auto restored = put_back(os, entries[i], preview.current[i]); !restored) return restored;
  }
  return {};
}

Status verification_pass(platform::Platform& os, const RestorePreview& preview) {
  for (const Entry& entry : preview.record.backup.entries) {
    auto current = read_config(os, entry.path);
    if (!current) return fail(std::move(current.error()));
    if (*current != entry.before) return fail(kVerifyFailed);
  }
  return {};
}

// Only the very record the preview read is removed: a newer import's record
// must survive. It goes last, after every deletion of the undo pass is on the
// disk (the platform's deletions are durable), so that the record describes
// the disk whenever the power goes.
Status remove_record(platform::Platform& os, const RestorePreview& preview) {
  auto current = read_config(os, preview.record_file);
  if (!current) return fail(std::move(current.error()));
  if (*current != preview.record.raw) return fail(kRecordChanged);
  if (!os.remove_file(preview.record_file)) return fail(kRecordNotRemoved);
  return {};
}

}  // namespace

Status apply_restore(platform::Platform& os, const RestorePreview& preview) {
  if (auto undone = undo_pass(os, preview); !undone) return undone;
  if (auto verified = verification_pass(os, preview); !verified) return verified;
  return remove_record(os, preview);
}

}  // namespace tarvox::restore
