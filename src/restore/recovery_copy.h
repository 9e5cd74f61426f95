#pragma once
// The safety copy a restore writes before it changes anything, so that the
// restore itself can be undone by hand.

#include <string>

#include "platform/platform.h"
#include "restore/restore_preview.h"
#include "storage/locations.h"
#include "util/result.h"

namespace tarvox::restore {

// Writes the texts the preview found (null for absent files) to a new file
// "{storage id}-{nanoseconds}.json" in the recovery directory, and returns its
// path. An existing copy is never replaced: when its name is taken (a clock
// standing still or set before 1970), the next number is used.
Result<std::string> write_recovery_copy(platform::Platform& os, const ConfigLocations& locations,
                                        const RestorePreview& preview);

}  // namespace tarvox::restore
