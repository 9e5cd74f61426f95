#include "adapters/codex_catalog.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "adapters/codex_catalog_template.h"

namespace tarvox {
namespace {

constexpr const char* kTemplateUnavailable = "模型目录模板不可用。";
constexpr const char* kCatalogNotWritten = "无法生成模型目录。";
constexpr std::int64_t kFallbackWindow = 32768;

using Members = json::Value::object_t::Container;

const json::Value* member(const json::Value& object, const char* name) {
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

// Null when the member is missing.
json::Value copy_of(const json::Value& object, const char* name) {
  const json::Value* value = member(object, name);
  return value == nullptr ? json::Value() : *value;
}

bool missing_or_null(const json::Value& object, const char* name) {
  const json::Value* value = member(object, name);
  return value == nullptr || value->is_null();
}

// Both missing counts as the same.
bool same_member(const json::Value& a, const json::Value& b, const char* name) {
  const json::Value* left = member(a, name);
  const json::Value* right = member(b, name);
  if (left == nullptr || right == nullptr) return left == right;
  return *left == *right;
}

// What the station published per model: the `models` array when the document
// has that member, otherwise the `data` array (a `models` member of another
// type does not fall back).
class StationModels {
 public:
  explicit StationModels(const json::Value& document) : array_(model_array(document)) {
    if (array_ == nullptr) return;
    for (const json::Value& element : *array_) {
      if (!element.is_object()) continue;
      if (const std::string* id = identifier(element)) by_identifier_.try_emplace(*id, &element);
    }
  }

  bool exists() const { return array_ != nullptr; }

  // The first element published under this identifier.
  const json::Value* find(std::string_view model_id) const {
    const auto found = by_identifier_.find(model_id);
    return found == by_identifier_.end() ? nullptr : found->second;
  }

 private:
  static const json::Value* model_array(const json::Value& document) {
    if (!document.is_object()) return nullptr;
    const json::Value* models = member(document, "models");
    if (models == nullptr) models = member(document, "data");
    return models != nullptr && models->is_array() ? models : nullptr;
  }

  // `slug` decides whenever it is present, whatever its type.
  static const std::string* identifier(const json::Value& element) {
    const json::Value* name = member(element, "slug");
    if (name == nullptr) name = member(element, "id");
    return name != nullptr && name->is_string() ? &name->get_ref<const std::string&>() : nullptr;
  }

  const json::Value* array_;
  std::unordered_map<std::string_view, const json::Value*> by_identifier_;
};

// What the catalog assumes of a model the station says nothing about.
void set_cautious_defaults(json::Value& entry) {
  entry["context_window"] = kFallbackWindow;
  entry["max_context_window"] = kFallbackWindow;
  entry["input_modalities"] = json::Value::array({"text"});
  entry["default_reasoning_level"] = nullptr;
  entry["supported_reasoning_levels"] = json::Value::array();
  entry["supports_reasoning_summaries"] = false;
}

// Every member of `element` over `entry`: a name the entry has keeps its
// place, a new one goes to the end. ordered_json finds a name by scanning, so
// assigning member by member would be quadratic in a large station element.
void overlay(json::Value& entry, const json::Value& element) {
  auto& members = static_cast<Members&>(entry.get_ref<json::Value::object_t&>());
  const auto& additions = element.get_ref<const json::Value::object_t&>();
  // Reserved up front: the index views the names where they lie.
  members.reserve(members.size() + additions.size());
  std::unordered_map<std::string_view, std::size_t> positions;
  for (std::size_t position = 0; position < members.size(); ++position) {
    positions.emplace(members[position].first, position);
  }
  for (const auto& [name, value] : additions) {
    const auto [slot, added] = positions.try_emplace(name, members.size());
    if (added) {
      members.emplace_back(name, value);
    } else {
      members[slot->second].second = value;
    }
  }
}

void adopt_station_element(json::Value& entry, const json::Value& element) {
  overlay(entry, element);
  if (member(element, "max_context_window") == nullptr) {
    entry["max_context_window"] = copy_of(entry, "context_window");
  }
}

void complete_windows(json::Value& entry) {
  if (missing_or_null(entry, "context_window")) entry["context_window"] = kFallbackWindow;
  if (missing_or_null(entry, "max_context_window")) {
    entry["max_context_window"] = copy_of(entry, "context_window");
  }
}

// A display name the station chose for the model is kept with its description.
void set_names(json::Value& entry, const json::Value& model_template, const std::string& model_id,
               const StationModels& station) {
  if (station.exists() && !same_member(entry, model_template, "display_name")) return;
  entry["display_name"] = model_id;
  entry["description"] = model_id;
}

json::Value build_entry(const json::Value& model_template, const StationModels& station,
                        const std::string& model_id, std::size_t position) {
  json::Value entry = model_template;
  set_cautious_defaults(entry);
  if (const json::Value* element = station.find(model_id)) adopt_station_element(entry, *element);
  complete_windows(entry);
  entry["slug"] = model_id;
  set_names(entry, model_template, model_id, station);
  entry["visibility"] = "list";
  entry["supported_in_api"] = true;
  entry["priority"] = static_cast<std::int64_t>(position);
  entry["upgrade"] = nullptr;
  return entry;
}

}  // namespace

Result<std::string> build_codex_catalog(const std::vector<std::string>& selected_models,
                                        const json::Value& station_catalog) {
  const auto model_template = json::parse(codex_catalog_template());
  if (!model_template) return fail(kTemplateUnavailable);
  const StationModels station(station_catalog);
  json::Value entries = json::Value::array();
  for (std::size_t position = 0; position < selected_models.size(); ++position) {
    entries.push_back(build_entry(*model_template, station, selected_models[position], position));
  }
  json::Value catalog = json::Value::object();
  catalog["models"] = std::move(entries);
  auto text = json::write_pretty(catalog, "  ", "\n");
  if (!text) return fail(kCatalogNotWritten);
  return std::move(*text);
}

}  // namespace tarvox
