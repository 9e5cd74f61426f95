#pragma once
// Applying a plan to a parsed document. Internal to formats/json_patch.

#include <string_view>

#include <tl/expected.hpp>

#include "formats/json/json.h"
#include "formats/json_patch/json_patch.h"

namespace tarvox::json_patch {

// `document` is an object. On a wrong-type error the document may be half
// patched; the caller then discards it.
tl::expected<void, PatchError> apply_plan(const PatchPlan& plan, json::Value& document,
                                          std::string_view file_path);

}  // namespace tarvox::json_patch
