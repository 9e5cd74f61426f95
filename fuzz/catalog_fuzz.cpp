// Reading a station's model catalog: whatever the response body, the models
// offered are usable ids (trimmed, 1 to 200 bytes, no control character),
// without repeats, each with a usable name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "formats/json/json.h"
#include "property.h"
#include "station/catalog.h"
#include "station/text_rules.h"

namespace {

using tarvox::fuzz::require;
using namespace tarvox::station;

bool is_usable(std::string_view text, std::size_t max_bytes) {
  return !text.empty() && text.size() <= max_bytes && !contains_control_character(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto document = tarvox::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!document) return 0;
  const auto ids = extract_models(*document);
  const auto models = list_models(*document);
  require(models.size() == ids.size() && ids.size() <= kModelWindow, "every id is listed once, within the window");
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i < models.size(); ++i) {
    const std::string& id = models[i].id;
    require(id == ids[i], "the list keeps the ids' order");
    require(is_usable(id, kMaxModelIdBytes) && trim_white_space(id) == id, "an id is usable and trimmed");
    require(seen.insert(id).second, "no id is listed twice");
    require(models[i].name == id || is_usable(models[i].name, kMaxDisplayNameBytes), "a name is usable");
  }
  return 0;
}
