#pragma once
// Strict JSON for everyone: a reader that keeps member order without quadratic
// inserts, and the compact and pretty writers.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

namespace tarvox::json {

// Objects keep their members in document order.
using Value = nlohmann::ordered_json;

inline constexpr std::size_t kMaxDepth = 128;

struct ParseError {
  std::size_t line = 1;    // 1-based
  std::size_t column = 1;  // 1-based, counted in bytes
  std::string description;  // short, English, never an excerpt of the input

  // The reader's own fault text: the description followed by
  // " at line {line} column {column}".
  std::string message() const;
};

// RFC 8259 text, UTF-8 checked (strings included), nesting at most kMaxDepth
// arrays/objects deep. A duplicate member name keeps its first position and
// takes the last value. No byte-order mark, no comments, no trailing commas.
tl::expected<Value, ParseError> parse(std::string_view text);

// The document's value with no whitespace at all. Strings escape only '"', '\'
// and the characters below U+0020 (\b \f \n \r \t, the others as \u00xx in lower
// case); U+007F and everything non-ASCII are written as they are.
// None when a string holds invalid UTF-8.
std::optional<std::string> write_compact(const Value& value);

// Pretty form: one member or element per line, `indent_unit` per level,
// `newline` between lines, ": " between name and value, empty containers as
// {} and []. Same string escaping as write_compact; no final newline.
std::optional<std::string> write_pretty(const Value& value, std::string_view indent_unit,
                                        std::string_view newline);

}  // namespace tarvox::json
