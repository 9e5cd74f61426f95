#include "storage/backup_store.h"

#include <set>

#include "platform/paths.h"
#include "storage/file_kind.h"
#include "storage/guarded_io.h"

namespace tarvox {

namespace {

constexpr std::size_t kMaxEntries = 4;

bool matches_client(const Backup& backup, Client client) {
  if (backup.version != kRecordVersion || backup.client != storage_id(client)) return false;
  if (backup.entries.empty() || backup.entries.size() > kMaxEntries) return false;
  for (const Entry& entry : backup.entries) {
    if (!kind_owned_by(entry.kind, client)) return false;
  }
  return true;
}

// The first entry that repeats a kind or no longer lies where its kind lives
// decides the message.
Status check_entries(const Backup& backup, const ConfigLocations& locations) {
  std::set<FileKind> seen;
  for (const Entry& entry : backup.entries) {
    if (!seen.insert(entry.kind).second) return fail("备份包含重复文件，未修改任何配置。");
    if (!platform::same_path(entry.path, path_of(locations, entry.kind))) {
      return fail("客户端配置目录已改变，自动恢复已停止。请切回原目录后恢复。");
    }
  }
  return {};
}

}  // namespace

Result<LoadedRecord> load_record(platform::Platform& os, const ConfigLocations& locations,
                                 Client client, const std::string& record_file) {
  auto text = read_config(os, record_file);
  if (!text) return fail(std::move(text.error()));
  if (!*text) return fail("没有可恢复的配置备份。");
  auto backup = parse_backup(**text);
  if (!backup) return fail("备份文件损坏，未修改任何配置。");
  if (!matches_client(*backup, client)) return fail("备份文件与当前工具不匹配，未修改任何配置。");
  if (auto checked = check_entries(*backup, locations); !checked) {
    return fail(std::move(checked.error()));
  }
  return LoadedRecord{std::move(**text), std::move(*backup)};
}

bool has_pending(platform::Platform& os, const ConfigLocations& locations, Client client) {
  return path_exists(os, record_path(locations, client, RecordKind::Pending));
}

bool has_backup_or_pending(platform::Platform& os, const ConfigLocations& locations,
                           Client client) {
  return has_pending(os, locations, client) ||
         path_exists(os, record_path(locations, client, RecordKind::Backup));
}

std::optional<std::int64_t> modified_seconds(platform::Platform& os, const std::string& path) {
  platform::MetadataError error{};
  const auto metadata = os.metadata(path, &error);
  return metadata ? metadata->modified_seconds : std::nullopt;
}

std::int64_t now_seconds(platform::Platform& os) {
  constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
  const std::int64_t nanos = os.wall_clock_ns();
  return nanos < 0 ? 0 : nanos / kNanosPerSecond;
}

}  // namespace tarvox
