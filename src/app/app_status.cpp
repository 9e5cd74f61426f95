#include "app/app_status.h"

#include <array>

#include "detect/detect_client.h"
#include "platform/paths.h"
#include "storage/backup_store.h"
#include "storage/guarded_io.h"
#include "storage/write_lock.h"

namespace tarvox::app {
namespace {

constexpr const char* kStatusFailed = "无法检查客户端状态。";

constexpr std::array<Client, 5> kStatusOrder = {Client::CodexDesktop, Client::Codex,
                                                Client::ClaudeDesktop, Client::Claude,
                                                Client::ClaudeVscode};

// Temporary files that a crashed writer left may hold a key; the status,
// which the page asks for first, has them removed while no write of ours is
// under way (the write lock is free). While an import or restore of this
// process has the turn at the lock, that writer removes them itself. It never
// makes the program's folder for that.
void clear_stale_temporaries(AppState& state, const ConfigLocations& locations) {
  const auto turn = state.try_write_turn();
  if (!turn.owns_lock() || !path_exists(state.os(), locations.app_dir)) return;
  (void)acquire_write_lock(state.os(), locations);
}

ClientStatus status_of(platform::Platform& os, const ConfigLocations& locations, Client client) {
  const std::string path = path_of(locations, primary_file(client));
  ClientStatus status;
  status.client = client;
  status.has_backup = has_backup_or_pending(os, locations, client);
  status.pending = has_pending(os, locations, client);
  status.config_exists = path_exists(os, path);
  status.config_path = platform::display(path);
  status.compatibility = detect_client(os, locations, client);
  return status;
}

}  // namespace

Reply app_status(AppState& state) {
  const ConfigLocations locations = state.locations();
  try {
    clear_stale_temporaries(state, locations);
    StatusResult result;
    for (const Client client : kStatusOrder) {
      result.clients.push_back(status_of(state.os(), locations, client));
    }
    return to_json(result);
  } catch (...) {
    return fail(kStatusFailed);
  }
}

}  // namespace tarvox::app
