#pragma once
// Edits on a lossless document that keep the formatting of everything they do
// not touch. Both fail only when a key on the way is not table-like; the error
// is the path up to and including that key.

#include <tl/expected.hpp>

#include "formats/toml/document.h"
#include "formats/toml/patch_plan.h"

namespace tarvox::toml {

// Removes the key at `path` with its value and the comment lines directly
// above it. A missing key, or a missing table on the way, is no error.
tl::expected<void, KeyPath> remove_key(Document& document, const KeyPath& path);

// Assigns `item` at `path`, creating missing tables on the way as implicit
// (headerless) tables. A value replacing a value keeps the old one's
// surrounding whitespace and trailing comment; a table replacing a table keeps
// its header, the lines above it and its place in the document.
tl::expected<void, KeyPath> set_item(Document& document, const KeyPath& path, const PlanItem& item);

}  // namespace tarvox::toml
