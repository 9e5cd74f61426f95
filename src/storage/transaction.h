#pragma once
// The import transaction: the only code that writes client configuration
// during an import. Pending record first, then write, verify, merge the backup
// record; on failure the previous texts come back when that is safe.

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "storage/locations.h"
#include "util/result.h"

namespace tarvox {

struct FileChange {
  FileKind kind = FileKind::ClaudeSettings;
  std::optional<std::string> before;  // as read when planned; none: no file
  std::string after;
};

// The file already holds the new text: the transaction skips such a change.
bool changes_nothing(const FileChange& change);

enum class ApplyOutcome { Changed, Unchanged };

// The caller holds the WriteLock for the whole call.
Result<ApplyOutcome> apply_changes(platform::Platform& os, const ConfigLocations& locations,
                                   Client client, std::vector<FileChange> changes);

// Undo the import described by the pending record, if no other program wrote
// in between; removes the record on success.
Status roll_back_pending(platform::Platform& os, const ConfigLocations& locations, Client client,
                         const std::string& pending_record);

}  // namespace tarvox
