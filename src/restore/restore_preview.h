#pragma once
// What a restore of one client would put back: the record it would use, the
// files it lists with their current state, and the fingerprint of it all.
// Only reads: creates, changes and locks nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "storage/backup_store.h"
#include "storage/client.h"
#include "storage/locations.h"
#include "util/result.h"

namespace tarvox::restore {

struct RestoreFile {
  std::string label;            // the kind's label, as the restore dialog shows it
  std::string path;             // the entry's stored path
  bool existed_before = false;  // false: restoring deletes the file
  bool modified_since_import = false;
};

struct RestorePreview {
  Client client = Client::Claude;  // the storage client (codex-desktop shows as codex)
  bool pending = false;            // the pending record of an interrupted import is used
  std::string record_file;
  LoadedRecord record;
  std::optional<std::int64_t> created_at;
  std::vector<RestoreFile> files;                   // one per entry, record order
  std::vector<std::optional<std::string>> current;  // per entry; none: no file
  std::string review_id;
};

// The pending record wins over the backup record when both exist.
Result<RestorePreview> preview_restore(platform::Platform& os, const ConfigLocations& locations,
                                       Client client);

}  // namespace tarvox::restore
