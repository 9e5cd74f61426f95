#pragma once
// The JSON forms of the restore records, keys in their fixed order and absent
// values as null.

#include "formats/json/json.h"
#include "restore/restore_client.h"
#include "restore/restore_points.h"
#include "restore/restore_preview.h"

namespace tarvox::app {

json::Value to_json(const restore::RestoreFile& file);
json::Value to_json(const restore::RestorePoint& point);
json::Value to_json(const restore::RestoreResult& result);

}  // namespace tarvox::app
