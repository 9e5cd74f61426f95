#pragma once
// The layout a JSON file was written in, and writing a document in it.
// Internal to formats/json_patch.

#include <optional>
#include <string>
#include <string_view>

#include "formats/json/json.h"

namespace tarvox::json_patch {

struct TextStyle {
  std::string indent_unit = "  ";  // spaces only or tabs only, never empty
  bool final_newline = false;
  bool crlf = false;
  bool byte_order_mark = false;
};

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The style of `text`, given without its byte-order mark; `byte_order_mark`
// says whether it had one. `text` is well-formed UTF-8.
TextStyle detect_text_style(std::string_view text, bool byte_order_mark);

// Whether `text` (well-formed UTF-8) holds nothing but Unicode white space.
bool is_blank(std::string_view text);

// None when a string in `value` is not UTF-8.
std::optional<std::string> write_in_style(const json::Value& value, const TextStyle& style);

}  // namespace tarvox::json_patch
