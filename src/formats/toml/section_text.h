#pragma once
// The free text of a section (blank lines and comment lines between its
// keys) when keys come and go: which comments belong to a removed key, and
// where the text around it goes.

#include <cstdint>
#include <string_view>
#include <vector>

#include "formats/toml/document.h"

namespace tarvox::toml {

// After a line with `removed_order` and text above it `prefix` left
// `section`: the comment lines directly above it went with it; earlier text
// goes to the next line of the section (or the section's end), keeping the
// blank lines that separated it from the removed key.
void hand_over_removed_text(Document& document, Table& section, std::uint32_t removed_order,
                            std::string_view prefix);

// The text to put above the first key added to a section that has none: what
// removed keys left at the section's end and, for the root, the comments that
// open the file (those not directly above the first header). Taken from where
// it was, so it is written once.
Span take_opening_text(Document& document, Table& section);

}  // namespace tarvox::toml
