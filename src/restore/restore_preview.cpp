#include "restore/restore_preview.h"

#include <utility>

#include "restore/review_fingerprint.h"
#include "storage/file_kind.h"
#include "storage/guarded_io.h"
#include "storage/sha256.h"

namespace tarvox::restore {
namespace {

// A file is as the import left it when it still holds what the import wrote,
// or when it holds (or lacks) exactly what was there before.
bool modified_since_import(const Entry& entry, const std::optional<std::string>& current) {
  if (!current) return entry.before.has_value();
  if (entry.before == current) return false;
  return sha256_hex(*current) != entry.after_hash;
}

RestoreFile restore_file(const Entry& entry, const std::optional<std::string>& current) {
  return RestoreFile{std::string(kind_label(entry.kind)), entry.path, entry.before.has_value(),
                     modified_since_import(entry, current)};
}

Status read_listed_files(platform::Platform& os, const ConfigLocations& locations,
                         RestorePreview& preview) {
  for (const Entry& entry : preview.record.backup.entries) {
    auto current = read_config(os, path_of(locations, entry.kind));
    if (!current) return fail(std::move(current.error()));
    preview.files.push_back(restore_file(entry, *current));
    preview.current.push_back(std::move(*current));
  }
  return {};
}

}  // namespace

Result<RestorePreview> preview_restore(platform::Platform& os, const ConfigLocations& locations,
                                       Client client) {
  RestorePreview preview;
  preview.client = storage_client(client);
  preview.pending = has_pending(os, locations, preview.client);
  preview.record_file = record_path(locations, preview.client,
                                    preview.pending ? RecordKind::Pending : RecordKind::Backup);

  auto record = load_record(os, locations, preview.client, preview.record_file);
  if (!record) return fail(std::move(record.error()));
  preview.record = std::move(*record);
  if (auto read = read_listed_files(os, locations, preview); !read) return fail(read.error());

  auto review_id = review_fingerprint(preview.record.raw, preview.current);
  if (!review_id) return fail("无法生成恢复预览。");
  preview.review_id = std::move(*review_id);
  preview.created_at = preview.record.backup.created_at ? preview.record.backup.created_at
                                                        : modified_seconds(os, preview.record_file);
  return preview;
}

}  // namespace tarvox::restore
