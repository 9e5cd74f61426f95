#include "restore/restore_points.h"

#include <array>
#include <utility>

#include "storage/backup_store.h"

namespace tarvox::restore {
namespace {

constexpr std::array<Client, 4> kPointOrder = {Client::ClaudeDesktop, Client::Claude,
                                               Client::ClaudeVscode, Client::Codex};

RestorePoint point_of(platform::Platform& os, const ConfigLocations& locations, Client client) {
  RestorePoint point;
  point.client = client;
  if (!has_backup_or_pending(os, locations, client)) return point;

  auto preview = preview_restore(os, locations, client);
  if (!preview) {
    // Asked again: the record may have appeared or gone since the preview.
    point.pending = has_pending(os, locations, client);
    point.error = std::move(preview.error());
    return point;
  }
  point.available = true;
  point.pending = preview->pending;
  point.created_at = preview->created_at;
  point.files = std::move(preview->files);
  point.review_id = std::move(preview->review_id);
  return point;
}

}  // namespace

std::vector<RestorePoint> restore_points(platform::Platform& os, const ConfigLocations& locations) {
  std::vector<RestorePoint> points;
  for (const Client client : kPointOrder) points.push_back(point_of(os, locations, client));
  return points;
}

}  // namespace tarvox::restore
