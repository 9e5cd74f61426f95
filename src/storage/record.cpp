#include "storage/record.h"

#include <limits>
#include <utility>

#include "formats/json/json.h"
#include "storage/duplicate_keys.h"
#include "storage/file_kind.h"

namespace tarvox {

namespace {

using json::Value;

// --- writing: members are appended, so the insertion order is the key order.

Value text_or_null(const std::optional<std::string>& text) {
  return text ? Value(*text) : Value(nullptr);
}

Value entry_value(const Entry& entry) {
  Value value = Value::object();
  value["kind"] = std::string(kind_name(entry.kind));
  value["path"] = entry.path;
  value["before"] = text_or_null(entry.before);
  value["after_hash"] = entry.after_hash;
  return value;
}

Value recovery_file_value(const RecoveryFile& file) {
  Value value = Value::object();
  value["kind"] = std::string(kind_name(file.kind));
  value["path"] = file.path;
  value["contents"] = text_or_null(file.contents);
  return value;
}

// --- reading: every accessor answers none for a record that is damaged.

// A member that may be missing or null: the outer none means damaged.
template <class T>
using Nullable = std::optional<std::optional<T>>;

const Value* member(const Value& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::optional<std::int64_t> as_int64(const Value& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

std::optional<std::string> as_string(const Value& value) {
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

std::optional<std::int64_t> required_int(const Value& object, const char* key) {
  const Value* value = member(object, key);
  return value ? as_int64(*value) : std::nullopt;
}

std::optional<std::string> required_string(const Value& object, const char* key) {
  const Value* value = member(object, key);
  return value ? as_string(*value) : std::nullopt;
}

Nullable<std::int64_t> nullable_int(const Value& object, const char* key) {
  const Value* value = member(object, key);
  if (!value || value->is_null()) return std::optional<std::int64_t>();
  const auto number = as_int64(*value);
  if (!number) return std::nullopt;
  return number;
}

Nullable<std::string> nullable_string(const Value& object, const char* key) {
  const Value* value = member(object, key);
  if (!value || value->is_null()) return std::optional<std::string>();
  auto text = as_string(*value);
  if (!text) return std::nullopt;
  return text;
}

std::optional<Entry> entry_from(const Value& value) {
  if (!value.is_object()) return std::nullopt;
  const auto kind_text = required_string(value, "kind");
  const auto kind = kind_text ? kind_from_name(*kind_text) : std::nullopt;
  auto path = required_string(value, "path");
  auto before = nullable_string(value, "before");
  auto after_hash = required_string(value, "after_hash");
  if (!kind || !path || !before || !after_hash) return std::nullopt;
  return Entry{*kind, std::move(*path), std::move(*before), std::move(*after_hash)};
}

std::optional<std::vector<Entry>> entries_from(const Value* value) {
  if (!value || !value->is_array()) return std::nullopt;
  std::vector<Entry> entries;
  for (const Value& element : *value) {
    auto entry = entry_from(element);
    if (!entry) return std::nullopt;
    entries.push_back(std::move(*entry));
  }
  return entries;
}

std::optional<Backup> backup_from(const Value& document) {
  if (!document.is_object()) return std::nullopt;
  const auto version = required_int(document, "version");
  auto client = required_string(document, "client");
  const auto created_at = nullable_int(document, "createdAt");
  auto entries = entries_from(member(document, "entries"));
  if (!version || !client || !created_at || !entries) return std::nullopt;
  return Backup{*version, std::move(*client), *created_at, std::move(*entries)};
}

}  // namespace

std::optional<std::string> serialize_backup(const Backup& backup) {
  Value document = Value::object();
  document["version"] = backup.version;
  document["client"] = backup.client;
  document["createdAt"] = backup.created_at ? Value(*backup.created_at) : Value(nullptr);
  Value& entries = document["entries"] = Value::array();
  for (const Entry& entry : backup.entries) entries.push_back(entry_value(entry));
  return json::write_compact(document);
}

std::optional<std::string> serialize_recovery_copy(const RecoveryCopy& copy) {
  Value document = Value::object();
  document["version"] = kRecordVersion;
  document["client"] = copy.client;
  document["createdAt"] = copy.created_at;
  Value& files = document["files"] = Value::array();
  for (const RecoveryFile& file : copy.files) files.push_back(recovery_file_value(file));
  return json::write_compact(document);
}

std::optional<Backup> parse_backup(std::string_view text) {
  const auto document = json::parse(text);
  if (!document || has_duplicate_keys(text)) return std::nullopt;
  return backup_from(*document);
}

}  // namespace tarvox
