#pragma once
// Reading and writing TOML 1.0.0 text as a lossless document.

#include <cstddef>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "formats/toml/document.h"

namespace tarvox::toml {

struct SyntaxError {
  std::size_t offset = 0;   // byte offset where the offending span starts
  std::string description;  // short, English, never an excerpt of the input
};

// The whole of TOML 1.0.0, including every rule against defining a key or a
// table twice; also refuses ill-formed UTF-8 and nesting beyond kMaxDepth.
// A leading byte-order mark is accepted and kept.
tl::expected<Document, SyntaxError> parse(std::string_view text);

// The document as text: an unedited document gives back its input exactly.
// New keys are written `key = value`, one per line, after the other keys of
// their section; a new table as a blank line, its header and its keys, next
// to the tables it was created beside; new lines use the file's line breaks.
std::string write(const Document& document);

}  // namespace tarvox::toml
