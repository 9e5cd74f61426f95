#pragma once
// The temporary files that write_config writes a new text into before it
// renames them over their target: their names, which no other program uses,
// and the removal of those that a crash or a power cut left between creation
// and rename. Such a file may hold an API key, and nothing else removes it.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "storage/locations.h"

namespace tarvox {

// A fresh random name: ".tarvox-", six letters or digits, ".tmp".
std::string temporary_name(platform::Platform& os);
bool is_temporary_name(std::string_view name);

// Removes, in every folder the program writes (the clients' folders and its
// own), the regular files with our temporary names that were last written
// before `locked_at` (whole seconds since 1970). Called only while holding the
// write lock, when no write of ours can be under way. A folder or a file that
// is a link is left alone; a file that cannot be removed is left for the next
// time.
void remove_stale_temporaries(platform::Platform& os, const ConfigLocations& locations,
                              std::int64_t locked_at);

}  // namespace tarvox
