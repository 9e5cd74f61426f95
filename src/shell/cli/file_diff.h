#pragma once
// The diffs that a dry run and a summary show: one per file that would
// change, with every API key masked.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/json/json.h"
#include "shell/cli/style.h"
#include "storage/locations.h"

namespace tarvox::shell::cli {

// Two versions of one file.
struct FileVersions {
  FileKind kind = FileKind::ClaudeSettings;
  std::string path;                 // full path, as text
  std::optional<std::string> from;  // now; none: no file
  std::optional<std::string> to;    // afterwards; none: the file is removed
};

struct FileDiff {
  std::string label;
  std::string path;
  std::string diff;  // unified, headed "{path}<TAB>{label}"
};

// Masked are the key the user gave (may be empty) and every key that any of
// the texts holds where an import writes keys, in every text.
std::vector<FileDiff> file_diffs(const std::vector<FileVersions>& files,
                                 std::string_view given_key);

// The diffs one after the other, coloured when `style` says so.
std::string diffs_text(const std::vector<FileDiff>& diffs, const Style& style);

// [{"label", "path", "diff"}, ...] for --json.
json::Value to_json(const std::vector<FileDiff>& diffs);

}  // namespace tarvox::shell::cli
