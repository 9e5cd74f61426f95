#pragma once
// The change of one strict-JSON client file: read it through the guarded read,
// run the JSON text patcher over it, and keep before and after.

#include "formats/json_patch/json_patch.h"
#include "platform/platform.h"
#include "storage/locations.h"
#include "storage/transaction.h"
#include "util/result.h"

namespace tarvox {

inline constexpr const char* kConfigEncodingError = "配置编码错误。";

// A read failure or a patcher error becomes its message, unchanged.
Result<FileChange> patch_json_file(platform::Platform& os, const ConfigLocations& locations,
                                   FileKind kind, const json_patch::PatchPlan& plan);

}  // namespace tarvox
