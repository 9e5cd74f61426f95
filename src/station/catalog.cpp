#include "station/catalog.h"

#include <algorithm>
#include <unordered_set>

#include "station/text_rules.h"

namespace tarvox::station {
namespace {

// The string an element names its model by: "id", or "slug" only when there is
// no "id" member at all. Null for anything else.
const std::string* named_id(const json::Value& element) {
  if (!element.is_object()) return nullptr;
  auto member = element.find("id");
  if (member == element.end()) member = element.find("slug");
  if (member == element.end() || !member->is_string()) return nullptr;
  return &member->get_ref<const std::string&>();
}

bool is_usable_text(std::string_view text, std::size_t max_bytes) {
  return !text.empty() && text.size() <= max_bytes && !contains_control_character(text);
}

const json::Value::array_t& elements(const json::Value& array) {
  return array.get_ref<const json::Value::array_t&>();
}

}  // namespace

const json::Value* model_array(const json::Value& document) {
  if (!document.is_object()) return nullptr;
  auto member = document.find("data");
  if (member == document.end()) member = document.find("models");
  if (member == document.end() || !member->is_array()) return nullptr;
  return &*member;
}

std::vector<std::string> extract_models(const json::Value& document) {
  const json::Value* models = model_array(document);
  if (models == nullptr) return {};
  const auto& array = elements(*models);
  const auto window_end =
      array.begin() + static_cast<std::ptrdiff_t>(std::min(array.size(), kModelWindow));
  std::vector<std::string> ids;
  std::unordered_set<std::string_view> taken;
  for (auto element = array.begin(); element != window_end; ++element) {
    const std::string* named = named_id(*element);
    if (named == nullptr) continue;
    const std::string_view id = trim_white_space(*named);
    if (!is_usable_text(id, kMaxModelIdBytes) || !taken.insert(id).second) continue;
    ids.emplace_back(id);
  }
  return ids;
}

ModelLookup::ModelLookup(const json::Value& models) {
  if (!models.is_array()) return;
  for (const json::Value& element : elements(models)) {
    if (const std::string* named = named_id(element)) {
      first_by_id_.try_emplace(trim_white_space(*named), &element);
    }
  }
}

const json::Value* ModelLookup::first_named(std::string_view id) const {
  const auto found = first_by_id_.find(id);
  return found == first_by_id_.end() ? nullptr : found->second;
}

std::string model_display_name(const ModelLookup& models, std::string_view id) {
  const json::Value* element = models.first_named(id);
  if (element == nullptr) return std::string(id);
  auto member = element->find("display_name");
  if (member == element->end()) member = element->find("name");
  if (member == element->end() || !member->is_string()) return std::string(id);
  const std::string& name = member->get_ref<const std::string&>();
  return is_usable_text(name, kMaxDisplayNameBytes) ? name : std::string(id);
}

std::vector<ModelEntry> list_models(const json::Value& document) {
  std::vector<std::string> ids = extract_models(document);
  if (ids.empty()) return {};
  const ModelLookup lookup(*model_array(document));
  std::vector<ModelEntry> entries;
  entries.reserve(ids.size());
  for (std::string& id : ids) {
    std::string name = model_display_name(lookup, id);
    entries.push_back(ModelEntry{std::move(id), std::move(name)});
  }
  return entries;
}

}  // namespace tarvox::station
