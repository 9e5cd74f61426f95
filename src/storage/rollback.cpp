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

struct Observed {
  FileState state;
  std::optional<std::string> text;  // none: no file
};

Result<Observed> observe(platform::Platform& os, const std::string& path, const Entry& entry) {
  auto current = read_config(os, path);
  if (!current) return fail(std::move(current.error()));
  if (*current == entry.before) return Observed{FileState::Previous, std::move(*current)};
  if (*current && sha256_hex(**current) == entry.after_hash) {
    return Observed{FileState::Written, std::move(*current)};
  }
  return Observed{FileState::Foreign, std::move(*current)};
}

// Nothing is changed unless every file can be put back.
Status check_all_restorable(platform::Platform& os, const ConfigLocations& locations,
                            const Backup& record) {
  for (const Entry& entry : record.entries) {
    auto observed = observe(os, path_of(locations, entry.kind), entry);
    if (!observed) return fail(std::move(observed.error()));
    if (observed->state == FileState::Foreign) return fail(kChangedElsewhere);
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
// program may have written since the safety pass; the write replaces only
// exactly the text that this reading found.
Status restore_entry(platform::Platform& os, const ConfigLocations& locations, const Entry& entry) {
  const std::string path = path_of(locations, entry.kind);
  auto observed = observe(os, path, entry);
  if (!observed) return fail(std::move(observed.error()));
  if (observed->state == FileState::Previous) return {};
  if (observed->state == FileState::Foreign) return fail(kChangedElsewhere);
  if (!entry.before) return remove(os, path);
  return write_config(os, path, *entry.before, Expected{std::move(observed->text), kChangedElsewhere});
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
