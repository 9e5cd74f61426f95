#include "app/restore_records.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tarvox::app {
namespace {

template <class T>
json::Value nullable(const std::optional<T>& value) {
  return value ? json::Value(*value) : json::Value(nullptr);
}

}  // namespace

json::Value to_json(const restore::RestoreFile& file) {
  json::Value object = json::Value::object();
  object["label"] = file.label;
  object["path"] = file.path;
  object["existedBefore"] = file.existed_before;
  object["modifiedSinceImport"] = file.modified_since_import;
  return object;
}

json::Value to_json(const restore::RestorePoint& point) {
  json::Value files = json::Value::array();
  for (const restore::RestoreFile& file : point.files) files.push_back(to_json(file));
  json::Value object = json::Value::object();
  object["client"] = storage_id(point.client);
  object["available"] = point.available;
  object["pending"] = point.pending;
  object["createdAt"] = nullable(point.created_at);
  object["files"] = std::move(files);
  object["reviewId"] = nullable(point.review_id);
  object["error"] = nullable(point.error);
  return object;
}

json::Value to_json(const restore::RestoreResult& result) {
  json::Value object = json::Value::object();
  object["client"] = storage_id(result.client);
  object["restoredFiles"] = result.restored_files;
  object["safetyBackupPath"] = result.safety_backup_path;
  object["wasPending"] = result.was_pending;
  return object;
}

}  // namespace tarvox::app
