#pragma once
// Reading the records back, and the questions the status report and the
// restore ask about them.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "storage/locations.h"
#include "storage/record.h"
#include "util/result.h"

namespace tarvox {

struct LoadedRecord {
  std::string raw;  // the record file's text, for fingerprints and change checks
  Backup backup;
};

// Read, parse and check a record of the client: absent, damaged, mismatched,
// duplicate kinds and moved paths each have their message.
Result<LoadedRecord> load_record(platform::Platform& os, const ConfigLocations& locations,
                                 Client client, const std::string& record_file);

bool has_pending(platform::Platform& os, const ConfigLocations& locations, Client client);
bool has_backup_or_pending(platform::Platform& os, const ConfigLocations& locations,
                           Client client);

// Last write time in whole seconds since 1970; none when unreadable or before 1970.
std::optional<std::int64_t> modified_seconds(platform::Platform& os, const std::string& path);

// Whole seconds since 1970 now; 0 when the clock stands before 1970.
std::int64_t now_seconds(platform::Platform& os);

}  // namespace tarvox
