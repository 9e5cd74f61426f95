#include "app/records.h"

#include <optional>

namespace tarvox::app {
namespace {

json::Value nullable(const std::optional<std::string>& text) {
  return text ? json::Value(*text) : json::Value(nullptr);
}

template <class T>
json::Value array_of(const std::vector<T>& items) {
  json::Value array = json::Value::array();
  for (const T& item : items) {
    if constexpr (std::is_same_v<T, std::string>) {
      array.push_back(item);
    } else {
      array.push_back(to_json(item));
    }
  }
  return array;
}

}  // namespace

json::Value to_json(const ModelEntry& entry) {
  json::Value object = json::Value::object();
  object["id"] = entry.id;
  object["name"] = entry.name;
  return object;
}

json::Value to_json(const DiscoveryResult& result) {
  json::Value object = json::Value::object();
  object["discoveryId"] = result.discovery_id;
  object["client"] = wire_id(result.client);
  object["baseUrl"] = result.base_url;
  object["models"] = array_of(result.models);
  return object;
}

json::Value to_json(const ImportResult& result) {
  json::Value object = json::Value::object();
  object["client"] = wire_id(result.client);
  object["model"] = result.model;
  object["selectedModels"] = array_of(result.selected_models);
  object["baseUrl"] = result.base_url;
  object["changed"] = result.changed;
  object["configPath"] = result.config_path;
  object["nextSteps"] = array_of(result.next_steps);
  object["warnings"] = array_of(result.warnings);
  return object;
}

json::Value to_json(const Compatibility& compatibility) {
  json::Value object = json::Value::object();
  object["installed"] = compatibility.installed;
  object["version"] = nullable(compatibility.version);
  object["warnings"] = array_of(compatibility.warnings);
  object["blocked"] = nullable(compatibility.blocked);
  return object;
}

json::Value to_json(const ClientStatus& status) {
  json::Value object = json::Value::object();
  object["client"] = wire_id(status.client);
  object["hasBackup"] = status.has_backup;
  object["pending"] = status.pending;
  object["configExists"] = status.config_exists;
  object["configPath"] = status.config_path;
  object["compatibility"] = to_json(status.compatibility);
  return object;
}

json::Value to_json(const StatusResult& result) {
  json::Value object = json::Value::object();
  object["sandbox"] = false;
  object["clients"] = array_of(result.clients);
  return object;
}

json::Value to_json(const ConnectionTestResult& result) {
  json::Value object = json::Value::object();
  object["client"] = wire_id(result.client);
  object["baseUrl"] = result.base_url;
  object["protocol"] = result.protocol;
  object["modelAsked"] = result.model_asked;
  object["modelAnswered"] =
      result.model_answered ? json::Value(*result.model_answered) : json::Value(nullptr);
  object["firstByteMs"] = result.first_byte_ms;
  object["firstTextMs"] = result.first_text_ms;
  return object;
}

}  // namespace tarvox::app
