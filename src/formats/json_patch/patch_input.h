#pragma once
// Reading a patcher's input: the document and the style to write it in.
// Internal to formats/json_patch.

#include <optional>
#include <string_view>

#include <tl/expected.hpp>

#include "formats/json/json.h"
#include "formats/json_patch/text_style.h"
#include "formats/patch_error.h"

namespace tarvox::json_patch {

inline constexpr std::string_view kObjectTypeWord = "对象";

struct PatchInput {
  json::Value document;  // always an object
  TextStyle style;
};

tl::expected<PatchInput, patch::PatchError> read_patch_input(std::string_view file_path,
                                                            std::optional<std::string_view> text);

}  // namespace tarvox::json_patch
