#pragma once
// Codex's auth.json, replaced as a whole by a document that holds only the
// station's key; any earlier login in it is dropped.

#include <string>

#include "platform/platform.h"
#include "storage/locations.h"
#include "storage/transaction.h"
#include "util/result.h"

namespace tarvox {

// The CodexAuth change; reads the file, writes nothing.
Result<FileChange> plan_codex_auth(platform::Platform& os, const ConfigLocations& locations,
                                   const std::string& api_key);

}  // namespace tarvox
