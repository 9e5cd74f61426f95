#pragma once
// The TOML patcher: edits a configuration file's text in place, keeping every
// comment, blank line and untouched value exactly as the user wrote it.
// Pure text in, text out; the file path only appears in messages.

#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "formats/patch_error.h"
#include "formats/toml/document.h"
#include "formats/toml/patch_plan.h"

namespace tarvox::toml {

using patch::PatchError;

// The document in `text` (nothing: the file does not exist, an empty
// document). Ill-formed UTF-8 and TOML syntax errors are parse failures
// located at the start of the offending span.
tl::expected<Document, PatchError> parse_toml(std::optional<std::string_view> text,
                                              const std::string& file_path);

// parse_toml, then the plan, then the document written back. A key on a path
// that holds something other than a table gives a wrong-type error naming it
// (type word "表"); nothing is returned but the error then.
tl::expected<std::string, PatchError> apply_toml_patch(const PatchPlan& plan, const std::string& file_path,
                                                       std::optional<std::string_view> text);

// The text of the string value at `path`; none when the path is missing or
// holds anything else.
std::optional<std::string> find_string(const Document& document, const KeyPath& path);

}  // namespace tarvox::toml
