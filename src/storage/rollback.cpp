#include <utility>

#include "platform/paths.h"
#include "storage/backup_store.h"
#include "storage/guarded_io.h"
#include "storage/sha256.h"
#include "storage/transaction.h"

namespace tarvox {

namespace {

// Never shown: apply_changes reports only whether the rollback succeeded.
constexpr const char* kChangedElsewhere = "配置被其他程序修改，自动恢复已停止。";

enum class FileState {
  Previous,  // still (or again) what it was before the import
  Written,   // exactly what the import wrote
  Foreign,   // anything else: another program wrote or deleted it
};

Result<FileState> file_state(platform::Platform& os, const std::string& path, const Entry& entry) {
  auto current = read_config(os, path);
  if (!current) return fail(std::move(current.error()));
  if (*current == entry.before) return FileState::Previous;
  if (*current && sha256_hex(**current) == entry.after_hash) return FileState::Written;
  return FileState::Foreign;
}

// Nothing is changed unless every file can be put back.
Status check_all_restorable(platform::Platform& os, const ConfigLocations& locations,
                            const Backup& record) {
  for (const Entry& entry : record.entries) {
    auto state = file_state(os, path_of(locations, entry.kind), entry);
    if (!state) return fail(std::move(state.error()));
    if (*state == FileState::Foreign) return fail(kChangedElsewhere);
  }
  return {};
}

// The platform's deletions are durable, so each file is gone for good before
// the pending record, which still lists it, is removed last.
Status remove(platform::Platform& os, const std::string& path) {
  if (os.remove_file(path)) return {};
  return fail("无法删除 " + platform::display(path) + "。");
}

// The state is read again right before each file is put back, because another
// program may have written since the safety pass.
Status restore_entry(platform::Platform& os, const ConfigLocations& locations, const Entry& entry) {
  const std::string path = path_of(locations, entry.kind);
  auto state = file_state(os, path, entry);
  if (!state) return fail(std::move(state.error()));
  if (*state == FileState::Previous) return {};
  if (*state == FileState::Foreign) return fail(kChangedElsewhere);
  return entry.before ? write_config(os, path, *entry.before) : remove(os, path);
}

}  // namespace

Status roll_back_pending(platform::Platform& os, const ConfigLocations& locations, Client client,
                         const std::string& pending_record) {
  auto loaded = load_record(os, locations, client, pending_record);
  if (!loaded) return fail(std::move(loaded.error()));
  const Backup& record = loaded->backup;
  if (auto restorable = check_all_restorable(os, locations, record); !restorable) {
    return restorable;
  }
  for (auto entry = record.entries.rbegin(); entry != record.entries.rend(); ++entry) {
    if (auto restored = restore_entry(os, locations, *entry); !restored) return restored;
  }
  return remove(os, pending_record);
}

}  // namespace tarvox
