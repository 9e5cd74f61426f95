// The JSON patcher on any text and a plan chosen by the input's first bytes:
// a patched text reads back as strict JSON, every assigned value is in it,
// and every member a removal took (and no assignment gave back) is gone.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "byte_reader.h"
#include "formats/json/json.h"
#include "formats/json_patch/json_patch.h"
#include "property.h"

namespace {

using tarvox::fuzz::require;
using namespace tarvox::json_patch;
using tarvox::json::Value;

// Removes names by a rule that splits any object unevenly: by the first
// character, or by length.
KeyRule rule_from(std::uint8_t choice) {
  const unsigned char letter = 'a' + choice % 26;
  if (choice & 0x80) return [](std::string_view key) { return key.size() % 2 == 0; };
  return [letter](std::string_view key) { return key.empty() || static_cast<unsigned char>(key[0]) <= letter; };
}

PatchPlan plan_from(tarvox::fuzz::ByteReader& input) {
  const std::uint8_t shape = input.take();
  PatchPlan plan;
  plan.removals.push_back(RemoveMatching{.object_path = {}, .rule = rule_from(input.take())});
  if (shape & 1) plan.removals.push_back(RemoveMatching{.object_path = {"env"}, .rule = rule_from(input.take())});
  if (shape & 2) plan.sets.push_back(SetValue{.target = {"model"}, .value = "m1"});
  if (shape & 4) plan.sets.push_back(SetValue{.target = {"env", "a"}, .value = {"x", 1, nullptr}});
  if (shape & 8) plan.sets.push_back(SetValue{.target = {"a", "b", "c"}, .value = {{"k", true}}});
  return plan;
}

const Value* find(const Value& document, const KeyPath& path) {
  const Value* at = &document;
  for (const std::string& key : path) {
    if (!at->is_object() || !at->contains(key)) return nullptr;
    at = &(*at)[key];
  }
  return at;
}

// An assignment brings back the member it targets and those on its way.
bool is_assigned(const PatchPlan& plan, const KeyPath& path) {
  for (const SetValue& set : plan.sets) {
    if (set.target.size() >= path.size() && std::equal(path.begin(), path.end(), set.target.begin())) return true;
  }
  return false;
}

void check_removals(const PatchPlan& plan, const Value& document) {
  for (const RemoveMatching& removal : plan.removals) {
    const Value* object = find(document, removal.object_path);
    if (object == nullptr || !object->is_object()) continue;
    for (const auto& [key, value] : object->items()) {
      KeyPath path = removal.object_path;
      path.push_back(key);
      require(!removal.rule(key) || is_assigned(plan, path), "a removed member is gone");
    }
  }
}

// The patcher keeps a byte-order mark the text had; the strict reader takes none.
std::string_view without_byte_order_mark(std::string_view text) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  return text.starts_with(kMark) ? text.substr(kMark.size()) : text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarvox::fuzz::ByteReader input(data, size);
  const PatchPlan plan = plan_from(input);
  const auto patched = apply_json_patch(plan, "/fuzz/settings.json", input.rest());
  if (!patched) return 0;
  const auto document = tarvox::json::parse(without_byte_order_mark(*patched));
  require(document.has_value() && document->is_object(), "a patched text is a strict JSON object");
  for (const SetValue& set : plan.sets) {
    const Value* value = find(*document, set.target);
    require(value != nullptr && *value == set.value, "every assigned value is in the result");
  }
  check_removals(plan, *document);
  return 0;
}
