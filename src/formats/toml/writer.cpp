// Writing walks the sections (the root and every table with a header) in
// document position, and each section's lines in their original order, so
// untouched text comes back exactly. Sections without a position (new ones)
// follow the section visited before them in the tree, which keeps a new
// [a.b] next to its siblings.

#include <algorithm>
#include <string_view>
#include <vector>

#include "formats/toml/scalar_text.h"
#include "formats/toml/toml.h"

namespace tarvox::toml {
namespace {

using NamePath = std::vector<std::string_view>;

struct Section {
  const Table* table = nullptr;
  std::size_t position = 0;
  bool array_element = false;
  NamePath path;  // only for headers that must be generated
};

class Writer {
 public:
  explicit Writer(const Document& document)
      : document_(document), newline_(newline_text(document.newline)) {}

  std::string run();

 private:
  void collect_sections(const Table& table, NamePath& path, std::size_t& last_position);
  void add_section(const Table& table, const NamePath& path, bool array_element, std::size_t& last_position);
  void write_section(const Section& section);
  void write_header(const Section& section);
  void write_lines(const Table& table, bool in_section);
  void write_line(const KeyValue& line, bool in_section);
  void write_value(const Value& value);
  void write_value_body(const Value& value);
  void write_array(const Array& array);
  void write_inline_table(const Table& table);
  void start_line();
  bool ends_with_blank_line() const;

  const Document& document_;
  std::string_view newline_;
  std::string out_;
  std::size_t body_start_ = 0;
  std::vector<Section> sections_;
};

std::string Writer::run() {
  out_.reserve(document_.text.size() + document_.text.size() / 8);
  if (document_.byte_order_mark) out_ += "\xEF\xBB\xBF";
  body_start_ = out_.size();
  NamePath path;
  std::size_t last_position = 0;
  sections_.push_back(Section{&document_.root, 0, false, {}});
  collect_sections(document_.root, path, last_position);
  std::stable_sort(sections_.begin(), sections_.end(),
                   [](const Section& a, const Section& b) { return a.position < b.position; });
  for (const Section& section : sections_) write_section(section);
  if (document_.trailing.length != 0) {
    start_line();
    out_ += document_.view(document_.trailing);
  }
  return std::move(out_);
}

void Writer::collect_sections(const Table& table, NamePath& path, std::size_t& last_position) {
  for (const Entry& entry : table.entries) {
    if (const auto* child = std::get_if<Table>(&entry.item.content)) {
      if (child->kind == TableKind::Inline) continue;
      path.push_back(entry.name);
      if (child->kind == TableKind::Header) add_section(*child, path, false, last_position);
      collect_sections(*child, path, last_position);
      path.pop_back();
    } else if (const auto* array = std::get_if<ArrayOfTables>(&entry.item.content)) {
      path.push_back(entry.name);
      for (const Table& element : array->tables) {
        add_section(element, path, true, last_position);
        collect_sections(element, path, last_position);
      }
      path.pop_back();
    }
  }
}

void Writer::add_section(const Table& table, const NamePath& path, bool array_element,
                         std::size_t& last_position) {
  if (table.position) last_position = *table.position;
  Section& section = sections_.emplace_back();
  section.table = &table;
  section.position = last_position;
  section.array_element = array_element;
  if (table.header.length == 0) section.path = path;
}

void Writer::write_section(const Section& section) {
  if (section.table != &document_.root) write_header(section);
  write_lines(*section.table, true);
  if (section.table->trailing.length != 0) {
    start_line();
    out_ += document_.view(section.table->trailing);
  }
}

void Writer::write_header(const Section& section) {
  const Table& table = *section.table;
  start_line();
  const std::string_view open = section.array_element ? "[[" : "[";
  const std::string_view close = section.array_element ? "]]" : "]";
  if (table.header.length == 0) {
    if (out_.size() > body_start_ && !ends_with_blank_line()) out_ += newline_;
    out_ += open;
    for (std::size_t i = 0; i < section.path.size(); ++i) {
      if (i > 0) out_ += '.';
      out_ += render_key(section.path[i]);
    }
    out_ += close;
    out_ += newline_;
    return;
  }
  out_ += document_.view(table.prefix);
  out_ += open;
  out_ += document_.view(table.header);
  out_ += close;
  out_ += document_.view(table.header_suffix);
  out_ += newline_text(table.newline);
}

void Writer::write_lines(const Table& table, bool in_section) {
  std::vector<const KeyValue*> lines = section_lines(table);
  const auto by_order = [](const KeyValue* a, const KeyValue* b) { return a->order < b->order; };
  if (!std::is_sorted(lines.begin(), lines.end(), by_order)) {
    std::stable_sort(lines.begin(), lines.end(), by_order);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!in_section && i > 0) out_ += ',';
    write_line(*lines[i], in_section);
  }
}

void Writer::write_line(const KeyValue& line, bool in_section) {
  if (in_section) start_line();
  out_ += document_.view(line.prefix);
  out_ += document_.view(line.key);
  out_ += '=';
  write_value(line.value);
  if (in_section) out_ += newline_text(line.newline);
}

void Writer::write_value(const Value& value) {
  out_ += document_.view(value.decor.prefix);
  write_value_body(value);
  out_ += document_.view(value.decor.suffix);
}

void Writer::write_value_body(const Value& value) {
  if (value.kind == ValueKind::Array) {
    write_array(*value.array);
  } else if (value.kind == ValueKind::InlineTable) {
    write_inline_table(*value.table);
  } else {
    out_ += document_.view(value.raw);
  }
}

void Writer::write_array(const Array& array) {
  out_ += '[';
  for (std::size_t i = 0; i < array.elements.size(); ++i) {
    const Value& element = array.elements[i];
    out_ += document_.view(element.decor.prefix);
    write_value_body(element);
    if (i + 1 < array.elements.size() || array.trailing_comma) {
      out_ += document_.view(element.decor.suffix);
      out_ += ',';
    }
  }
  out_ += document_.view(array.trailing);
  out_ += ']';
}

void Writer::write_inline_table(const Table& table) {
  out_ += '{';
  write_lines(table, false);
  out_ += document_.view(table.trailing);
  out_ += '}';
}

void Writer::start_line() {
  if (out_.size() > body_start_ && out_.back() != '\n') out_ += newline_;
}

bool Writer::ends_with_blank_line() const {
  const std::string_view text(out_);
  const std::string_view body = text.substr(body_start_);
  if (body.size() < 2 || body.back() != '\n') return false;
  std::size_t i = body.size() - 1;
  if (i > 0 && body[i - 1] == '\r') --i;
  return i == 0 || body[i - 1] == '\n';
}

}  // namespace

std::string write(const Document& document) { return Writer(document).run(); }

}  // namespace tarvox::toml
