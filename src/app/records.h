#pragma once
// The command records: arguments as the page sends them, results as the page
// receives them (keys in a fixed order, absent values as null).

#include <optional>
#include <string>
#include <vector>

#include "detect/compatibility.h"
#include "formats/json/json.h"
#include "import/import_result.h"
#include "station/model_entry.h"
#include "storage/client.h"

namespace tarvox::app {

// Holds the API key: never printed, logged or echoed in a message.
struct DiscoveryInput {
  Client client = Client::Claude;
  std::string api_key;
  std::string base_url;
};

struct SelectionInput {
  std::string discovery_id;
  std::vector<std::string> selected_models;
  std::string default_model;
};

struct RestoreArgs {
  Client client = Client::Claude;
  std::string review_id;
  bool overwrite_modified = false;
};

// The connection test: what a client is configured with now (`client`), or a
// model of the discovery in the slot before an import (`discovery_id`, `model`).
struct ConnectionTestInput {
  std::optional<Client> client;
  std::string discovery_id;
  std::string model;
};

struct ConnectionTestResult {
  Client client = Client::Claude;
  std::string base_url;  // as the client sends to it
  std::string protocol;  // "anthropic-messages" or "openai-responses"
  std::string model_asked;
  std::optional<std::string> model_answered;
  long long first_byte_ms = 0;
  long long first_text_ms = 0;
};

struct DiscoveryResult {
  std::string discovery_id;
  Client client = Client::Claude;
  std::string base_url;
  std::vector<ModelEntry> models;
};

using tarvox::ImportResult;

struct ClientStatus {
  Client client = Client::Claude;
  bool has_backup = false;
  bool pending = false;
  bool config_exists = false;
  std::string config_path;
  Compatibility compatibility;
};

struct StatusResult {
  std::vector<ClientStatus> clients;  // "sandbox" is always false
};

json::Value to_json(const ModelEntry& entry);
json::Value to_json(const DiscoveryResult& result);
json::Value to_json(const ImportResult& result);
json::Value to_json(const Compatibility& compatibility);
json::Value to_json(const ClientStatus& status);
json::Value to_json(const StatusResult& result);
json::Value to_json(const ConnectionTestResult& result);

}  // namespace tarvox::app
