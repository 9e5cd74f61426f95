#include "formats/toml/table_rules.h"

#include <utility>

namespace tarvox::toml {
namespace {

tl::unexpected<SyntaxError> error_at(const KeyName& name, std::string description) {
  return tl::unexpected<SyntaxError>(SyntaxError{name.offset, std::move(description)});
}

Table& append_table(Table& parent, std::string name, TableKind kind) {
  Table table;
  table.kind = kind;
  return std::get<Table>(parent.append(std::move(name), Item{std::move(table)}).item.content);
}

// A key on the way to a header: any table, or the last table of an array of
// tables, may lead further; a value may not.
tl::expected<Table*, SyntaxError> enter_header_parent(Table& parent, KeyName& name) {
  Entry* entry = parent.find(name.text);
  if (entry == nullptr) return &append_table(parent, std::move(name.text), TableKind::Implicit);
  if (auto* table = std::get_if<Table>(&entry->item.content)) return table;
  if (auto* array = std::get_if<ArrayOfTables>(&entry->item.content)) return &array->tables.back();
  return error_at(name, "key already holds a value");
}

void adopt_header(Table& implied, Table&& header) {
  implied.kind = TableKind::Header;
  implied.prefix = header.prefix;
  implied.header = header.header;
  implied.header_suffix = header.header_suffix;
  implied.newline = header.newline;
  implied.position = header.position;
}

tl::expected<Table*, SyntaxError> define_table(Table& parent, KeyName& name, Table&& header) {
  Entry* entry = parent.find(name.text);
  if (entry == nullptr) {
    return &std::get<Table>(parent.append(std::move(name.text), Item{std::move(header)}).item.content);
  }
  auto* table = std::get_if<Table>(&entry->item.content);
  if (table == nullptr || table->kind != TableKind::Implicit) {
    if (std::holds_alternative<KeyValue>(entry->item.content)) return error_at(name, "key already holds a value");
    if (std::holds_alternative<ArrayOfTables>(entry->item.content)) {
      return error_at(name, "key already holds an array of tables");
    }
    return error_at(name, "table defined twice");
  }
  adopt_header(*table, std::move(header));
  return table;
}

tl::expected<Table*, SyntaxError> define_array_element(Table& parent, KeyName& name, Table&& header) {
  Entry* entry = parent.find(name.text);
  if (entry == nullptr) {
    ArrayOfTables array;
    array.tables.push_back(std::move(header));
    Entry& added = parent.append(std::move(name.text), Item{std::move(array)});
    return &std::get<ArrayOfTables>(added.item.content).tables.back();
  }
  auto* array = std::get_if<ArrayOfTables>(&entry->item.content);
  if (array == nullptr) return error_at(name, "key is already defined and is not an array of tables");
  array->tables.push_back(std::move(header));
  return &array->tables.back();
}

}  // namespace

tl::expected<Table*, SyntaxError> define_header_table(Table& root, std::vector<KeyName>& names,
                                                      bool array_of_tables, Table header) {
  Table* parent = &root;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    auto next = enter_header_parent(*parent, names[i]);
    if (!next) return next;
    parent = *next;
  }
  return array_of_tables ? define_array_element(*parent, names.back(), std::move(header))
                         : define_table(*parent, names.back(), std::move(header));
}

tl::expected<Table*, SyntaxError> enter_dotted_table(Table& table, KeyName& name) {
  Entry* entry = table.find(name.text);
  if (entry == nullptr) return &append_table(table, std::move(name.text), TableKind::Dotted);
  auto* dotted = std::get_if<Table>(&entry->item.content);
  if (dotted != nullptr && dotted->kind == TableKind::Dotted) return dotted;
  if (dotted != nullptr) return error_at(name, "a dotted key cannot extend a table defined by a header");
  if (std::holds_alternative<ArrayOfTables>(entry->item.content)) {
    return error_at(name, "a dotted key cannot extend an array of tables");
  }
  return error_at(name, "key already holds a value");
}

}  // namespace tarvox::toml
