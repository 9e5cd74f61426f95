#include "app/app_status.h"

#include <array>

#include "detect/detect_client.h"
#include "platform/paths.h"
#include "storage/backup_store.h"
#include "storage/guarded_io.h"

namespace tarvox::app {
namespace {

constexpr const char* kStatusFailed = "无法检查客户端状态。";

constexpr std::array<Client, 5> kStatusOrder = {Client::CodexDesktop, Client::Codex,
                                                Client::ClaudeDesktop, Client::Claude,
                                                Client::ClaudeVscode};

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
