#pragma once
// Reading a station's model catalog document: which model ids it offers and
// the name to show for each. Pure functions over the parsed document.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/json/json.h"
#include "station/model_entry.h"

namespace tarvox::station {

// Only this many leading elements of the model array are looked at for ids.
inline constexpr std::size_t kModelWindow = 5000;
inline constexpr std::size_t kMaxModelIdBytes = 200;
inline constexpr std::size_t kMaxDisplayNameBytes = 200;

// The document's model array: "data" when the object has that member, else
// "models"; null when the member taken is missing or not an array.
const json::Value* model_array(const json::Value& document);

// The usable model ids, trimmed and without repeats, in document order.
std::vector<std::string> extract_models(const json::Value& document);

// Finds, for any id, the first element of a model array that names it
// (its "id", or "slug" when it has no "id", trimmed). Built in one walk so
// that naming every model of a large catalog stays linear. Refers into the
// array, which must outlive it.
class ModelLookup {
 public:
  explicit ModelLookup(const json::Value& models);
  const json::Value* first_named(std::string_view id) const;

 private:
  std::unordered_map<std::string_view, const json::Value*> first_by_id_;
};

// The element's "display_name" (or "name" when it has none) as written, when
// it is a usable name; otherwise the id itself.
std::string model_display_name(const ModelLookup& models, std::string_view id);

// Every usable model of the document with its display name; empty when the
// catalog offers none.
std::vector<ModelEntry> list_models(const json::Value& document);

}  // namespace tarvox::station
