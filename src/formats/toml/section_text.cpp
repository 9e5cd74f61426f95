#include "formats/toml/section_text.h"

#include <string>

namespace tarvox::toml {

namespace {

bool is_blank_line(std::string_view line) {
  return line.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

bool is_comment_line(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first != std::string_view::npos && line[first] == '#';
}

// What a removed key leaves behind of the text above it: the comment lines
// directly above belong to the key and go; earlier lines stay (`head`), and
// so do the blank lines between them and the key (`gap`) when they separate
// something that stays.
struct LeftBehind {
  std::string_view head;
  std::string_view gap;
};

LeftBehind left_behind(std::string_view prefix) {
  std::vector<std::size_t> starts{0};  // starts of the complete lines, then their end
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (prefix[i] == '\n') starts.push_back(i + 1);
  }
  const auto line = [&](std::size_t i) { return prefix.substr(starts[i], starts[i + 1] - starts[i]); };
  std::size_t attached = starts.size() - 1;
  while (attached > 0 && is_comment_line(line(attached - 1))) --attached;
  std::size_t gap = attached;
  while (gap > 0 && is_blank_line(line(gap - 1))) --gap;
  return {prefix.substr(0, starts[gap]), prefix.substr(starts[gap], starts[attached] - starts[gap])};
}

KeyValue* next_line(Table& section, std::uint32_t order) {
  KeyValue* next = nullptr;
  for (KeyValue* line : section_lines(section)) {
    if (line->order > order && (next == nullptr || line->order < next->order)) next = line;
  }
  return next;
}

bool starts_with_blank_line(std::string_view text) {
  const std::size_t end = text.find('\n');
  return end != std::string_view::npos && is_blank_line(text.substr(0, end + 1));
}

}  // namespace

void hand_over_removed_text(Document& document, Table& section, std::uint32_t removed_order,
                            std::string_view prefix) {
  const LeftBehind left = left_behind(prefix);
  KeyValue* next = next_line(section, removed_order);
  const bool keep_gap =
      !left.head.empty() || (next != nullptr && !starts_with_blank_line(document.view(next->prefix)));
  std::string moved(left.head);
  if (keep_gap) moved += left.gap;
  if (moved.empty()) return;
  if (next != nullptr) {
    next->prefix = document.add(moved + std::string(document.view(next->prefix)));
  } else {
    section.trailing = document.add(std::string(document.view(section.trailing)) + moved);
  }
}

namespace {

// The header with the lowest position: the first one in the file.
Table* first_header(Table& table, Table* first) {
  const auto consider = [&first](Table& candidate) {
    if (candidate.position && (first == nullptr || *candidate.position < *first->position)) first = &candidate;
  };
  for (Entry& entry : table.entries) {
    if (auto* child = std::get_if<Table>(&entry.item.content); child != nullptr && child->kind != TableKind::Inline) {
      if (child->kind == TableKind::Header) consider(*child);
      first = first_header(*child, first);
    } else if (auto* array = std::get_if<ArrayOfTables>(&entry.item.content)) {
      for (Table& element : array->tables) {
        consider(element);
        first = first_header(element, first);
      }
    }
  }
  return first;
}

// Comments at the top of a file whose root has no keys: everything before the
// comment lines directly above the first header, or all of a file without
// headers.
std::string take_file_comments(Document& document) {
  Table* first = first_header(document.root, nullptr);
  if (first == nullptr) {
    std::string comments(document.view(document.trailing));
    document.trailing = Span{};
    if (!comments.empty() && comments.back() != '\n') comments += newline_text(document.newline);
    return comments;
  }
  const std::string_view prefix = document.view(first->prefix);
  const LeftBehind parts = left_behind(prefix);
  if (parts.head.empty()) return {};
  std::string comments(parts.head);
  const std::string kept(prefix.substr(parts.head.size()));
  first->prefix = document.add(kept);
  return comments;
}

}  // namespace

Span take_opening_text(Document& document, Table& section) {
  std::string text(document.view(section.trailing));
  section.trailing = Span{};
  if (&section == &document.root) text += take_file_comments(document);
  return text.empty() ? Span{} : document.add(std::move(text));
}

}  // namespace tarvox::toml
