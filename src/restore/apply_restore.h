#pragma once
// Puts the recorded texts back, checks them, and removes the record that was
// used. Stops at the first sign that another program wrote meanwhile.

#include "platform/platform.h"
#include "restore/restore_preview.h"
#include "util/result.h"

namespace tarvox::restore {

// The caller holds the write lock and has already checked that every file
// still matches the preview. A failure may leave the files partly restored.
Status apply_restore(platform::Platform& os, const RestorePreview& preview);

}  // namespace tarvox::restore
