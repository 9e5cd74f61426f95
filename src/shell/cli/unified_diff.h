#pragma once
// Unified diffs of two versions of one file, as the dry runs and the summaries
// before an import or a restore show them.

#include <optional>
#include <string>
#include <string_view>

namespace tarvox::shell::cli {

// One side of a diff: its header (after "--- " or "+++ ") and its text; an
// absent text is a file that does not exist, whose header reads /dev/null.
struct DiffSide {
  std::string header;
  std::optional<std::string> text;
};

// Three lines of context, line numbers and counts as `diff -u` writes them; a
// last line without a line feed is marked the way diff marks it. Empty when
// both sides hold the same text (or are both absent).
std::string unified_diff(const DiffSide& old_side, const DiffSide& new_side);

}  // namespace tarvox::shell::cli
