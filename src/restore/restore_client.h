#pragma once
// One restore from the reviewed preview to the files on disk: only what the
// user saw is restored, and the texts it replaces are saved first.

#include <cstddef>
#include <string>

#include "platform/platform.h"
#include "storage/client.h"
#include "storage/locations.h"
#include "util/result.h"

namespace tarvox::restore {

struct RestoreResult {
  Client client = Client::Claude;  // the storage client (codex-desktop restores as codex)
  std::size_t restored_files = 0;  // entries of the record used
  std::string safety_backup_path;  // the recovery copy, as shown to the user
  bool was_pending = false;
};

// Holds the write lock for the whole call. Stops without changing a client
// file when the review id is stale, when files changed since the import and
// `overwrite_modified` is false, or when a file changed since the preview. A
// failure while putting files back names the recovery copy in its message.
Result<RestoreResult> restore_client(platform::Platform& os, const ConfigLocations& locations,
                                     Client client, const std::string& review_id,
                                     bool overwrite_modified);

}  // namespace tarvox::restore
