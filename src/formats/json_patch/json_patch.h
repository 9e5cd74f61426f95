#pragma once
// Applies a small plan of removals and assignments to a strict-JSON
// configuration text and writes the document back in the text's own style:
// member order, indentation unit, line breaks, final newline and byte-order
// mark survive; spacing inside values is normalised. Pure: no I/O.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "formats/json/json.h"
#include "formats/patch_error.h"

namespace tarvox::json_patch {

using patch::KeyPath;
using patch::PatchError;

// Decides from a member's name alone, never its value.
using KeyRule = std::function<bool(std::string_view key)>;

// Removes every member of the object at `object_path` (the root when empty)
// whose name the rule accepts, except members that a set operation assigns.
struct RemoveMatching {
  KeyPath object_path;
  KeyRule rule;
};

// Assigns `value` at `target`, which is never empty.
struct SetValue {
  KeyPath target;
  json::Value value;
};

// All removals run first, then all assignments, each list in its order.
struct PatchPlan {
  std::vector<RemoveMatching> removals;
  std::vector<SetValue> sets;
};

// `text` is the file's current content, none when the file does not exist;
// `file_path` only appears in messages. The result is the complete new text,
// always well-formed UTF-8.
tl::expected<std::string, PatchError> apply_json_patch(const PatchPlan& plan,
                                                       std::string_view file_path,
                                                       std::optional<std::string_view> text);

}  // namespace tarvox::json_patch
