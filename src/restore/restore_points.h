#pragma once
// The restore dialog's list: one point per storage id, each saying whether a
// restore is possible and what it would put back.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "restore/restore_preview.h"
#include "storage/client.h"
#include "storage/locations.h"

namespace tarvox::restore {

struct RestorePoint {
  Client client = Client::Claude;  // a storage client, never codex-desktop
  bool available = false;
  bool pending = false;
  std::optional<std::int64_t> created_at;
  std::vector<RestoreFile> files;
  std::optional<std::string> review_id;
  std::optional<std::string> error;  // why a present record cannot be previewed
};

// Four points, in the order claude-desktop, claude, claude-vscode, codex.
// Never fails as a whole: one client's failure only fills its error.
std::vector<RestorePoint> restore_points(platform::Platform& os, const ConfigLocations& locations);

}  // namespace tarvox::restore
