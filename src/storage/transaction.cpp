#include "storage/transaction.h"

#include <algorithm>
#include <utility>

#include "storage/backup_store.h"
#include "storage/guarded_io.h"
#include "storage/record.h"
#include "storage/sha256.h"

namespace tarvox {

namespace {

constexpr const char* kInterrupted = "上次导入被中断，请先点击恢复配置。";
constexpr const char* kChangedBeforeStart = "配置刚被其他程序修改，请关闭客户端后重试。";
constexpr const char* kChangedDuringWrite = "配置被其他程序修改，导入已停止。";
constexpr const char* kVerifyFailed = "写入后的配置校验失败，正在恢复原配置。";
constexpr const char* kMarkerNotRemoved = "配置已写入，但完成标记失败；请使用恢复配置检查。";
constexpr const char* kRolledBack = " 已恢复导入前的文件。";
constexpr const char* kBackupKept = " 备份已保留，请先点击恢复配置。";

struct RecordTexts {
  std::string pending;
  std::string backup;
  std::optional<std::string> previous_backup;  // absent when there was no backup record
};

struct MergedRecord {
  Backup record;
  std::optional<std::string> previous_text;
};

// The file must still hold exactly what the adapter planned from; the message
// tells at which moment another program was caught.
Status still_as_planned(platform::Platform& os, const std::string& path,
                        const std::optional<std::string>& before, const char* changed_message) {
  auto current = read_config(os, path);
  if (!current) return fail(std::move(current.error()));
  if (*current != before) return fail(changed_message);
  return {};
}

Status check_untouched_since_planning(platform::Platform& os, const ConfigLocations& locations,
                                      const std::vector<FileChange>& changes) {
  for (const FileChange& change : changes) {
    auto same =
        still_as_planned(os, path_of(locations, change.kind), change.before, kChangedBeforeStart);
    if (!same) return same;
  }
  return {};
}

Backup new_record(const ConfigLocations& locations, Client client,
                  const std::vector<FileChange>& changes, std::int64_t now) {
  Backup record{1, std::string(storage_id(client)), now, {}};
  for (const FileChange& change : changes) {
    record.entries.push_back(Entry{change.kind, path_of(locations, change.kind), change.before,
                                   sha256_hex(change.after)});
  }
  return record;
}

// An existing entry keeps its path and its earliest known previous text; only
// the fingerprint of the latest write moves.
void merge_entries(Backup& merged, const std::vector<Entry>& entries) {
  for (const Entry& entry : entries) {
    auto existing = std::find_if(merged.entries.begin(), merged.entries.end(),
                                 [&](const Entry& old) { return old.kind == entry.kind; });
    if (existing == merged.entries.end()) {
      merged.entries.push_back(entry);
    } else {
      existing->after_hash = entry.after_hash;
    }
  }
}

Result<MergedRecord> merged_record(platform::Platform& os, const ConfigLocations& locations,
                                   Client client, const Backup& fresh) {
  const std::string backup_path = record_path(locations, client, RecordKind::Backup);
  MergedRecord merged{Backup{1, fresh.client, fresh.created_at, {}}, std::nullopt};
  if (path_exists(os, backup_path)) {
    auto loaded = load_record(os, locations, client, backup_path);
    if (!loaded) return fail(std::move(loaded.error()));
    merged.record = std::move(loaded->backup);
    merged.previous_text = std::move(loaded->raw);
    if (!merged.record.created_at) merged.record.created_at = modified_seconds(os, backup_path);
  }
  merge_entries(merged.record, fresh.entries);
  return merged;
}

Result<RecordTexts> serialize_records(const Backup& fresh, MergedRecord merged) {
  auto pending = serialize_backup(fresh);
  if (!pending) return fail("无法生成配置备份。");
  auto backup = serialize_backup(merged.record);
  if (!backup) return fail("无法生成原配置备份。");
  if (pending->size() > MAX_CONFIG_BYTES || backup->size() > MAX_CONFIG_BYTES) {
    return fail("配置备份超过大小限制，未修改客户端配置。");
  }
  return RecordTexts{std::move(*pending), std::move(*backup), std::move(merged.previous_text)};
}

// Each file is compared and written immediately one after the other, and
// write_config compares it again right before and right after its replace, so
// a change by another program is caught, and kept, whenever it comes.
Status write_files(platform::Platform& os, const ConfigLocations& locations,
                   const std::vector<FileChange>& changes) {
  for (const FileChange& change : changes) {
    const std::string path = path_of(locations, change.kind);
    if (auto same = still_as_planned(os, path, change.before, kChangedDuringWrite); !same) {
      return same;
    }
    const Expected planned{change.before, kChangedDuringWrite};
    if (auto written = write_config(os, path, change.after, planned); !written) return written;
  }
  return {};
}

Status verify_files(platform::Platform& os, const ConfigLocations& locations,
                    const std::vector<FileChange>& changes) {
  for (const FileChange& change : changes) {
    auto current = read_config(os, path_of(locations, change.kind));
    if (!current) return fail(std::move(current.error()));
    if (*current != change.after) return fail(kVerifyFailed);
  }
  return {};
}

// Best effort: the rollback that follows needs only the pending record.
void put_back_backup(platform::Platform& os, const std::string& path,
                     const std::optional<std::string>& previous) {
  if (previous) {
    (void)write_config(os, path, *previous);
  } else {
    os.remove_file(path);
  }
}

// Read back before the pending record goes: a write that the disk reported as
// done but did not keep would otherwise leave the original texts nowhere.
Status save_backup(platform::Platform& os, const std::string& path, const RecordTexts& texts) {
  if (auto saved = write_config(os, path, texts.backup); !saved) return saved;
  auto kept = read_config(os, path);
  if (kept && *kept == texts.backup) return {};
  put_back_backup(os, path, texts.previous_backup);
  return fail(kept ? std::string(kVerifyFailed) : std::move(kept.error()));
}

Status commit(platform::Platform& os, const ConfigLocations& locations, Client client,
              const std::vector<FileChange>& changes, const RecordTexts& texts) {
  if (auto written = write_files(os, locations, changes); !written) return written;
  if (auto verified = verify_files(os, locations, changes); !verified) return verified;
  if (auto saved = save_backup(os, record_path(locations, client, RecordKind::Backup), texts);
      !saved) {
    return saved;
  }
  // Removed durably, after the backup record: a pending record that a power
  // cut brings back would make this finished import look interrupted, and the
  // restore the user is then offered would undo it.
  if (!os.remove_file(record_path(locations, client, RecordKind::Pending))) {
    return fail(kMarkerNotRemoved);
  }
  return {};
}

// The rollback's own reason stays out of the message: the user only needs to
// know whether the previous files are back.
std::string after_rollback(platform::Platform& os, const ConfigLocations& locations, Client client,
                           std::string message) {
  const bool restored =
      roll_back_pending(os, locations, client, record_path(locations, client, RecordKind::Pending))
          .has_value();
  return std::move(message) + (restored ? kRolledBack : kBackupKept);
}

}  // namespace

bool changes_nothing(const FileChange& change) {
  return change.before && *change.before == change.after;
}

Result<ApplyOutcome> apply_changes(platform::Platform& os, const ConfigLocations& locations,
                                   Client client, std::vector<FileChange> changes) {
  client = storage_client(client);
  if (has_pending(os, locations, client)) return fail(kInterrupted);
  std::erase_if(changes, changes_nothing);
  if (changes.empty()) return ApplyOutcome::Unchanged;
  if (auto checked = check_untouched_since_planning(os, locations, changes); !checked) {
    return fail(std::move(checked.error()));
  }
  const Backup fresh = new_record(locations, client, changes, now_seconds(os));
  auto merged = merged_record(os, locations, client, fresh);
  if (!merged) return fail(std::move(merged.error()));
  auto texts = serialize_records(fresh, std::move(*merged));
  if (!texts) return fail(std::move(texts.error()));
  if (auto marked =
          write_config(os, record_path(locations, client, RecordKind::Pending), texts->pending);
      !marked) {
    return fail(std::move(marked.error()));
  }
  if (auto committed = commit(os, locations, client, changes, *texts); !committed) {
    return fail(after_rollback(os, locations, client, std::move(committed.error())));
  }
  return ApplyOutcome::Changed;
}

}  // namespace tarvox
