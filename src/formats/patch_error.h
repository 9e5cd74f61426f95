#pragma once
// The one error both text patchers (JSON and TOML) report, and its user-facing
// wording. Kept apart from either patcher so they share a single formatting.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvox::patch {

// Keys from the document root; empty = the root itself.
using KeyPath = std::vector<std::string>;

// Keys joined with "."; the empty path reads "<root>".
std::string display_key_path(const KeyPath& path);

struct ParseFailure {
  std::string file_path;
  std::size_t line = 1;    // 1-based
  std::size_t column = 1;  // 1-based, in characters
  std::string detail;
};

struct WrongType {
  std::string file_path;
  KeyPath key;
  std::string type_word;  // "对象" (JSON) or "表" (TOML)
};

struct WriteFailure {
  std::string file_path;
  std::string detail;
};

struct PatchError {
  std::variant<ParseFailure, WrongType, WriteFailure> kind;

  std::string message() const;
};

// A parse failure at `byte_offset` of `text`: line = 1 + line feeds before it,
// column = 1 + characters (UTF-8 sequences) between the last line feed and it.
ParseFailure parse_failure_at(std::string file_path, std::string_view text,
                              std::size_t byte_offset, std::string detail);

// The "不是 UTF-8 文本" failure at the first ill-formed byte, or none when
// `text` is well-formed UTF-8.
std::optional<PatchError> check_utf8(const std::string& file_path, std::string_view text);

}  // namespace tarvox::patch
