#include "formats/json_patch/text_style.h"

#include <cstdint>

namespace tarvox::json_patch {
namespace {

// The code point at `pos` of well-formed UTF-8 and its length in bytes.
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[pos + i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  char32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (byte(i) & 0x3F);
  return {code, length};
}

// The Unicode White_Space property.
bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Length in bytes of the white space that opens `text`.
std::size_t leading_space(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto [code, length] = decode_at(text, pos);
    if (!is_unicode_space(code)) break;
    pos += length;
  }
  return pos;
}

bool is_one_of_spaces_or_tabs(std::string_view indent) {
  return indent.find_first_not_of(' ') == std::string_view::npos ||
         indent.find_first_not_of('\t') == std::string_view::npos;
}

// The leading white space of the first line after the first that is indented
// by spaces only or tabs only; blank, unindented and mixed lines are passed.
std::optional<std::string_view> indent_unit_of(std::string_view text) {
  std::size_t line_end = text.find('\n');
  while (line_end != std::string_view::npos) {
    const std::size_t line_start = line_end + 1;
    line_end = text.find('\n', line_start);
    std::string_view line = text.substr(line_start, line_end == std::string_view::npos
                                                        ? std::string_view::npos
                                                        : line_end - line_start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t indent = leading_space(line);
    if (indent == 0 || indent == line.size()) continue;
    if (is_one_of_spaces_or_tabs(line.substr(0, indent))) return line.substr(0, indent);
  }
  return std::nullopt;
}

}  // namespace

TextStyle detect_text_style(std::string_view text, bool byte_order_mark) {
  TextStyle style;
  if (const auto unit = indent_unit_of(text)) style.indent_unit = std::string(*unit);
  style.final_newline = text.ends_with('\n');
  style.crlf = text.find("\r\n") != std::string_view::npos;
  style.byte_order_mark = byte_order_mark;
  return style;
}

bool is_blank(std::string_view text) { return leading_space(text) == text.size(); }

// Appending the final newline as the style's line break is the same as adding
// a line feed and then turning every line feed into CRLF: JSON strings hold no
// raw line feed, so the writer's line breaks are the only ones.
std::optional<std::string> write_in_style(const json::Value& value, const TextStyle& style) {
  const std::string_view newline = style.crlf ? "\r\n" : "\n";
  auto body = json::write_pretty(value, style.indent_unit, newline);
  if (!body) return std::nullopt;
  std::string out;
  if (style.byte_order_mark) {
    out.reserve(kByteOrderMark.size() + body->size() + newline.size());
    out += kByteOrderMark;
    out += *body;
  } else {
    out = std::move(*body);
  }
  if (style.final_newline) out += newline;
  return out;
}

}  // namespace tarvox::json_patch
