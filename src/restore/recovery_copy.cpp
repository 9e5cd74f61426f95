#include "restore/recovery_copy.h"

#include <cstdint>
#include <utility>

#include "platform/paths.h"
#include "storage/backup_store.h"
#include "storage/guarded_io.h"
#include "storage/record.h"

namespace tarvox::restore {
namespace {

RecoveryCopy copy_of(const RestorePreview& preview, std::int64_t now) {
  RecoveryCopy copy{std::string(storage_id(preview.client)), now, {}};
  const auto& entries = preview.record.backup.entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    copy.files.push_back(RecoveryFile{entries[i].kind, entries[i].path, preview.current[i]});
  }
  return copy;
}

Result<std::string> copy_text(const RecoveryCopy& copy) {
  auto text = serialize_recovery_copy(copy);
  if (!text) return fail("无法备份当前配置，未执行恢复。");
  if (text->size() > MAX_CONFIG_BYTES) return fail("当前配置备份超过大小限制，未执行恢复。");
  return std::move(*text);
}

// Only restores write here, one at a time under the write lock, so a name
// found free stays free until the copy is written.
std::string free_copy_path(platform::Platform& os, const ConfigLocations& locations,
                           Client client) {
  const std::int64_t now = os.wall_clock_ns();
  const std::string directory = recovery_dir(locations);
  const std::string prefix = std::string(storage_id(client)) + "-";
  for (std::uint64_t stamp = now < 0 ? 0 : static_cast<std::uint64_t>(now);; ++stamp) {
    std::string path = platform::join(directory, prefix + std::to_string(stamp) + ".json");
    if (!path_exists(os, path)) return path;
  }
}

}  // namespace

Result<std::string> write_recovery_copy(platform::Platform& os, const ConfigLocations& locations,
                                        const RestorePreview& preview) {
  auto text = copy_text(copy_of(preview, now_seconds(os)));
  if (!text) return fail(std::move(text.error()));
  std::string path = free_copy_path(os, locations, preview.client);
  if (auto written = write_config(os, path, *text); !written) return fail(written.error());
  return path;
}

}  // namespace tarvox::restore
