#pragma once
// The program's own record formats: the backup and pending records and the
// recovery copy. Written compactly with a fixed key order; read back strictly.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/locations.h"

namespace tarvox {

struct Entry {
  FileKind kind = FileKind::ClaudeSettings;
  std::string path;
  std::optional<std::string> before;  // none: the file did not exist
  std::string after_hash;

  bool operator==(const Entry&) const = default;
};

// The format version written into backup, pending and recovery records; a
// backup or pending record of another version does not match its client.
inline constexpr std::int64_t kRecordVersion = 1;

struct Backup {
  std::int64_t version = kRecordVersion;
  std::string client;  // storage id
  std::optional<std::int64_t> created_at;
  std::vector<Entry> entries;

  bool operator==(const Backup&) const = default;
};

struct RecoveryFile {
  FileKind kind = FileKind::ClaudeSettings;
  std::string path;
  std::optional<std::string> contents;  // none: the file did not exist
};

struct RecoveryCopy {
  std::string client;  // storage id
  std::int64_t created_at = 0;
  std::vector<RecoveryFile> files;
};

// None when a text is not valid UTF-8 (a path that is not valid Unicode).
std::optional<std::string> serialize_backup(const Backup& backup);
std::optional<std::string> serialize_recovery_copy(const RecoveryCopy& copy);

// Keys in any order, unknown keys ignored; a duplicate key, a missing required
// key, a wrong type or an unknown kind name make the text damaged (none).
std::optional<Backup> parse_backup(std::string_view text);

}  // namespace tarvox
