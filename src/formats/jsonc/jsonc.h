#pragma once
// JSON with comments, as editors write their settings files: a reader that
// keeps the source span of every node, and edits expressed as text
// replacements on the original text, so every byte outside an edit survives
// by construction.
//
// Accepted beyond strict JSON (RFC 8259): line and block comments between
// tokens, and one trailing comma before a closing ']' or '}'. Everything else
// is strict: double-quoted names and strings, no hexadecimal numbers or leading
// '+', JSON whitespace only, nothing but whitespace and comments after the
// root value, nesting at most json::kMaxDepth levels deep, UTF-8 throughout.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "formats/json/json.h"

namespace tarvox::jsonc {

enum class NodeKind { object, array, property, string, number, boolean, null };

struct Node {
  NodeKind kind = NodeKind::null;
  // The node's bytes in the text: a container from its opening to its closing
  // bracket, a property from the first byte of its name to the last of its
  // value, a scalar its token.
  std::size_t offset = 0;
  std::size_t length = 0;
  // Object: its properties. Property: the name (a string node), then the
  // value. Array: its elements. Scalars: none.
  std::vector<Node> children;
  // Scalars: the decoded value (a property's name node: the decoded name).
  json::Value value;
  // Objects and arrays: where the comma after the last element stands.
  std::optional<std::size_t> trailing_comma;

  std::size_t end() const { return offset + length; }
};

// Same shape and wording as the strict reader's faults.
using ParseError = json::ParseError;

tl::expected<Node, ParseError> parse_tree(std::string_view text);

// The JSON value a node stands for. A repeated property name keeps its first
// place and takes the last value, as json::parse does.
json::Value to_value(const Node& node);

// A property's decoded name.
const std::string& property_name(const Node& property);

// Replace `length` bytes at `offset` by `text`.
struct TextEdit {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::string text;
};

// Edits sorted by offset, none overlapping another; insertions at one offset
// are applied in the order given.
std::string apply_edits(std::string_view text, const std::vector<TextEdit>& edits);

// The edits below write the value in pretty form, in the indentation unit of
// the root's properties and the text's own line break. None when a string in
// `value` is not UTF-8. `root` is parse_tree(text) and must be an object.

// The value of the root property at `index` becomes `value`; its name and
// everything around the old value stay.
std::optional<std::vector<TextEdit>> replace_root_property_value(std::string_view text,
                                                                 const Node& root,
                                                                 std::size_t index,
                                                                 const json::Value& value);

// A new last property of the root object, on a line of its own after
// everything the object held (comments included). A comma is added after the
// previous last value when it has none; a file that ends its members with a
// trailing comma gets one after the new member too.
std::optional<std::vector<TextEdit>> append_root_property(std::string_view text, const Node& root,
                                                          std::string_view name,
                                                          const json::Value& value);

}  // namespace tarvox::jsonc
