// The JSONC reader and the two edits the settings adapter makes: replacing a
// root property's value and appending a root property. An edited text reads
// back with the new value in place and every other property as it was.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "byte_reader.h"
#include "formats/json/json.h"
#include "formats/jsonc/jsonc.h"
#include "property.h"

namespace {

using tarvox::fuzz::require;
using namespace tarvox::jsonc;
using tarvox::json::Value;

constexpr std::string_view kNewName = "claudeCode.environmentVariables";

// The value to write: the value of one of the document's own properties, so
// edits see every kind of value, or a fixed list when the root is empty.
Value new_value(const Node& root, std::uint8_t choice) {
  if (root.children.empty()) return Value::array({Value::object({{"name", "A"}, {"value", "b\n\"c\""}})});
  return to_value(root.children[choice % root.children.size()].children[1]);
}

std::vector<std::pair<std::string, Value>> properties(const Node& root) {
  std::vector<std::pair<std::string, Value>> list;
  for (const Node& property : root.children) list.emplace_back(property_name(property), to_value(property.children[1]));
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarvox::fuzz::ByteReader input(data, size);
  const std::uint8_t where = input.take();
  const std::uint8_t what = input.take();
  const std::string_view text = input.rest();
  const auto root = parse_tree(text);
  if (!root) return 0;
  require(root->offset + root->length <= text.size(), "the root lies inside the text");
  static_cast<void>(to_value(*root));
  if (root->kind != NodeKind::object) return 0;

  const Value value = new_value(*root, what);
  const std::size_t index = where % (root->children.size() + 1);
  const bool appends = index == root->children.size();
  const auto edits = appends ? append_root_property(text, *root, kNewName, value)
                             : replace_root_property_value(text, *root, index, value);
  require(edits.has_value(), "values read from UTF-8 text can be written");

  const std::string edited = apply_edits(text, *edits);
  const auto reread = parse_tree(edited);
  require(reread.has_value() && reread->kind == NodeKind::object, "an edited text reads back as an object");
  auto expected = properties(*root);
  if (appends) {
    expected.emplace_back(kNewName, value);
  } else {
    expected[index].second = value;
  }
  require(properties(*reread) == expected, "only the edited property changes");
  return 0;
}
