#include <cassert>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/jsonc/jsonc.h"

namespace tarvox::jsonc {
namespace {

// Editors' default for settings files when the file itself shows no unit.
constexpr std::string_view kDefaultUnit = "    ";

bool is_indent(char c) { return c == ' ' || c == '\t'; }
bool is_whitespace(char c) { return is_indent(c) || c == '\n' || c == '\r'; }

std::string_view line_break_of(std::string_view text) {
  const std::size_t line_feed = text.find('\n');
  const bool crlf = line_feed != std::string_view::npos && line_feed > 0 && text[line_feed - 1] == '\r';
  return crlf ? "\r\n" : "\n";
}

// The spaces and tabs that open the line holding `offset`.
std::string_view line_indent(std::string_view text, std::size_t offset) {
  const std::size_t line_feed = text.substr(0, offset).rfind('\n');
  const std::size_t start = line_feed == std::string_view::npos ? 0 : line_feed + 1;
  std::size_t end = start;
  while (end < offset && is_indent(text[end])) ++end;
  return text.substr(start, end - start);
}

// Looks back only over spaces and tabs, so asking this of every property of a
// one-line document stays linear.
bool begins_line(std::string_view text, std::size_t offset) {
  while (offset > 0 && is_indent(text[offset - 1])) --offset;
  return offset == 0 || text[offset - 1] == '\n';
}

bool is_one_kind(std::string_view indent) {
  return indent.find_first_not_of(indent.front()) == std::string_view::npos;
}

struct Layout {
  std::string_view newline;
  std::string_view root_indent;  // the line of the root's opening brace
  std::string_view unit;
};

// The unit is what the first property that opens its own line is indented by,
// relative to the root's brace.
std::string_view unit_of(std::string_view text, const Node& root, std::string_view root_indent) {
  for (const Node& property : root.children) {
    if (!begins_line(text, property.offset)) continue;
    std::string_view indent = line_indent(text, property.offset);
    if (!indent.starts_with(root_indent)) continue;
    indent.remove_prefix(root_indent.size());
    if (!indent.empty() && is_one_kind(indent)) return indent;
  }
  return kDefaultUnit;
}

Layout layout_of(std::string_view text, const Node& root) {
  const std::string_view root_indent = line_indent(text, root.offset);
  return Layout{.newline = line_break_of(text),
                .root_indent = root_indent,
                .unit = unit_of(text, root, root_indent)};
}

// The value in pretty form, its continuation lines indented by `base` first.
std::optional<std::string> value_text(const json::Value& value, const Layout& layout,
                                      std::string_view base) {
  return json::write_pretty(value, layout.unit, std::string(layout.newline) + std::string(base));
}

// Where the object's last element, comma or comment ends: the new member goes
// after all of them, so nothing the user wrote changes its place.
std::size_t content_end(std::string_view text, const Node& object) {
  std::size_t end = object.end() - 1;
  while (is_whitespace(text[end - 1])) --end;
  return end;
}

std::string member_indent(std::string_view text, const Node& root, const Layout& layout) {
  if (!root.children.empty() && begins_line(text, root.children.back().offset)) {
    return std::string(line_indent(text, root.children.back().offset));
  }
  return std::string(layout.root_indent) + std::string(layout.unit);
}

}  // namespace

std::string apply_edits(std::string_view text, const std::vector<TextEdit>& edits) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (const TextEdit& edit : edits) {
    assert(edit.offset >= copied && edit.offset + edit.length <= text.size());
    out.append(text.substr(copied, edit.offset - copied));
    out += edit.text;
    copied = edit.offset + edit.length;
  }
  out.append(text.substr(copied));
  return out;
}

std::optional<std::vector<TextEdit>> replace_root_property_value(std::string_view text,
                                                                 const Node& root,
                                                                 std::size_t index,
                                                                 const json::Value& value) {
  const Node& property = root.children.at(index);
  const Node& old_value = property.children[1];
  auto written = value_text(value, layout_of(text, root), line_indent(text, property.offset));
  if (!written) return std::nullopt;
  return std::vector<TextEdit>{
      TextEdit{.offset = old_value.offset, .length = old_value.length, .text = std::move(*written)}};
}

std::optional<std::vector<TextEdit>> append_root_property(std::string_view text, const Node& root,
                                                          std::string_view name,
                                                          const json::Value& value) {
  const Layout layout = layout_of(text, root);
  const std::string indent = member_indent(text, root, layout);
  const auto quoted_name = json::write_compact(json::Value(name));
  const auto written = value_text(value, layout, indent);
  if (!quoted_name || !written) return std::nullopt;

  std::vector<TextEdit> edits;
  if (!root.children.empty() && !root.trailing_comma) {
    edits.push_back(TextEdit{.offset = root.children.back().end(), .length = 0, .text = ","});
  }
  const std::size_t insert_at = content_end(text, root);
  std::string inserted = std::string(layout.newline) + indent + *quoted_name + ": " + *written;
  if (root.trailing_comma) inserted += ',';
  const std::size_t closing = root.end() - 1;
  if (text.substr(insert_at, closing - insert_at).find('\n') == std::string_view::npos) {
    inserted += std::string(layout.newline) + std::string(layout.root_indent);
  }
  edits.push_back(TextEdit{.offset = insert_at, .length = 0, .text = std::move(inserted)});
  return edits;
}

}  // namespace tarvox::jsonc
