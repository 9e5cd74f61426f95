#include "formats/toml/document_edit.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/toml/scalar_text.h"
#include "formats/toml/section_text.h"

namespace tarvox::toml {
namespace {

// Where all but the last key of a path lead.
struct Place {
  Table* table = nullptr;    // the table-like item reached
  Table* section = nullptr;  // the section whose lines hold its keys; none inside inline tables
  Table* parent = nullptr;   // the table holding `table`; none for the root
  bool in_inline = false;
  // The dotted tables from the section or inline table that holds the lines
  // down to `table`: a new key there is written with these in front.
  std::vector<std::string> dotted;
};

KeyPath leading_keys(const KeyPath& path, std::size_t count) {
  return KeyPath(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(count));
}

Table& append_child_table(Table& parent, const std::string& name, bool in_inline) {
  Table table;
  table.kind = in_inline ? TableKind::Dotted : TableKind::Implicit;
  return std::get<Table>(parent.append(name, Item{std::move(table)}).item.content);
}

// None when a key is missing and `create` is off.
tl::expected<std::optional<Place>, KeyPath> follow(Document& document, const KeyPath& path, bool create) {
  Place place{&document.root, &document.root, nullptr, false, {}};
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    Entry* entry = place.table->find(path[i]);
    Table* next = nullptr;
    if (entry == nullptr) {
      if (!create) return std::nullopt;
      next = &append_child_table(*place.table, path[i], place.in_inline);
    } else {
      next = as_table_like(entry->item);
      if (next == nullptr) return tl::unexpected(leading_keys(path, i + 1));
    }
    if (next->kind == TableKind::Dotted) {
      place.dotted.push_back(path[i]);
    } else {
      place.dotted.clear();
      place.in_inline = next->kind == TableKind::Inline;
      place.section = place.in_inline ? nullptr : next;
    }
    place.parent = place.table;
    place.table = next;
  }
  return place;
}

// The lines a removed item had in its section: its own, or those of the
// dotted keys under it. Headers take their lines with them.
std::vector<KeyValue*> lines_of(Item& item) {
  if (auto* key_value = std::get_if<KeyValue>(&item.content)) return {key_value};
  if (auto* table = std::get_if<Table>(&item.content); table != nullptr && table->kind == TableKind::Dotted) {
    return section_lines(*table);
  }
  return {};
}

// ---- new text -------------------------------------------------------------

Value scalar(Document& document, ValueKind kind, std::string raw) {
  Value value;
  value.kind = kind;
  value.raw = document.add(std::move(raw));
  return value;
}

Value new_value(Document& document, const PlanValue& plan) {
  if (const auto* text = std::get_if<std::string>(&plan.data)) {
    return scalar(document, ValueKind::String, render_string(*text));
  }
  if (const auto* flag = std::get_if<bool>(&plan.data)) {
    return scalar(document, ValueKind::Boolean, *flag ? "true" : "false");
  }
  if (const auto* number = std::get_if<std::int64_t>(&plan.data)) {
    return scalar(document, ValueKind::Integer, std::to_string(*number));
  }
  Value array;
  array.kind = ValueKind::Array;
  array.array = std::make_unique<Array>();
  for (const std::string& text : std::get<std::vector<std::string>>(plan.data)) {
    Value& element = array.array->elements.emplace_back(scalar(document, ValueKind::String, render_string(text)));
    if (array.array->elements.size() > 1) element.decor.prefix = document.add(" ");
  }
  return array;
}

KeyValue new_line(Document& document, const std::vector<std::string>& dotted, const std::string& name,
                  Value value, bool in_inline) {
  KeyValue line;
  if (in_inline) line.prefix = document.add(" ");
  std::string key;
  for (const std::string& part : dotted) key += render_key(part) + '.';
  line.key = document.add(key + render_key(name) + ' ');
  line.value = std::move(value);
  line.value.decor = Decor{document.add(" "), Span{}};
  line.newline = in_inline ? Newline::None : document.newline;
  line.order = document.next_order++;
  return line;
}

// Keys of a plan table, a later duplicate replacing the earlier value.
void fill_table(Document& document, Table& table, const PlanTable& plan, bool in_inline) {
  for (const auto& [name, plan_value] : plan.entries) {
    Value value = new_value(document, plan_value);
    if (Entry* existing = table.find(name)) {
      KeyValue& line = std::get<KeyValue>(existing->item.content);
      value.decor = line.value.decor;
      line.value = std::move(value);
      continue;
    }
    table.append(name, Item{new_line(document, {}, name, std::move(value), in_inline)});
  }
}

Value new_inline_table(Document& document, const PlanTable& plan) {
  Value value;
  value.kind = ValueKind::InlineTable;
  value.table = std::make_unique<Table>();
  value.table->kind = TableKind::Inline;
  fill_table(document, *value.table, plan, true);
  value.table->trailing = document.add(" ");
  return value;
}

Value new_item_value(Document& document, const PlanItem& item) {
  if (const auto* table = std::get_if<PlanTable>(&item)) return new_inline_table(document, *table);
  return new_value(document, std::get<PlanValue>(item));
}

void set_value(Document& document, Place& place, const std::string& name, Value value) {
  Entry* entry = place.table->find(name);
  if (entry != nullptr) {
    if (auto* old = std::get_if<KeyValue>(&entry->item.content)) {
      value.decor = std::move(old->value.decor);
      old->value = std::move(value);
      return;
    }
  }
  if (place.table->kind == TableKind::Inline && place.table->entries.empty() && place.table->trailing.length == 0) {
    place.table->trailing = document.add(" ");
  }
  KeyValue line = new_line(document, place.dotted, name, std::move(value), place.in_inline);
  if (place.section != nullptr && section_lines(*place.section).empty()) {
    line.prefix = take_opening_text(document, *place.section);
  }
  if (entry != nullptr) {
    entry->item = Item{std::move(line)};
  } else {
    place.table->append(name, Item{std::move(line)});
  }
  // A table that holds a key of its own needs a header to hold it.
  if (place.table->kind == TableKind::Implicit) place.table->kind = TableKind::Header;
}

void set_table(Document& document, Place& place, const std::string& name, const PlanTable& plan) {
  Table table;
  table.kind = TableKind::Header;
  table.newline = document.newline;
  fill_table(document, table, plan, false);
  Entry* entry = place.table->find(name);
  if (entry == nullptr) {
    place.table->append(name, Item{std::move(table)});
    return;
  }
  if (auto* old = std::get_if<Table>(&entry->item.content);
      old != nullptr && (old->kind == TableKind::Header || old->kind == TableKind::Implicit)) {
    table.prefix = old->prefix;
    table.header = old->header;
    table.header_suffix = old->header_suffix;
    table.newline = old->newline;
    table.position = old->position;
  }
  entry->item = Item{std::move(table)};
}

// A table left empty stays in the document. One that showed only through its
// keys' lines or deeper headers would vanish with them: in a section it gets a
// header of its own, where the removed header was if one was; inside an inline
// table it becomes an empty inline table in its first line's place.
void keep_emptied_table(Document& document, Place& place, const KeyPath& path, const Item& removed,
                        const std::vector<KeyValue*>& lines) {
  Table& table = *place.table;
  if (!table.entries.empty() || (table.kind != TableKind::Dotted && table.kind != TableKind::Implicit)) return;
  if (!place.in_inline) {
    table.kind = TableKind::Header;
    table.newline = document.newline;
    if (const auto* header = std::get_if<Table>(&removed.content)) table.position = header->position;
    return;
  }
  Value empty;
  empty.kind = ValueKind::InlineTable;
  empty.table = std::make_unique<Table>();
  empty.table->kind = TableKind::Inline;
  place.dotted.pop_back();
  const std::string& name = path[path.size() - 2];
  KeyValue line = new_line(document, place.dotted, name, std::move(empty), true);
  if (!lines.empty()) {
    line.prefix = lines.back()->prefix;
    line.order = lines.back()->order;
  }
  place.parent->find(name)->item = Item{std::move(line)};
}

}  // namespace

tl::expected<void, KeyPath> remove_key(Document& document, const KeyPath& path) {
  auto place = follow(document, path, false);
  if (!place) return tl::unexpected(place.error());
  if (!*place) return {};
  Table& table = *(*place)->table;
  Entry* entry = table.find(path.back());
  if (entry == nullptr) return {};
  Item removed = std::move(entry->item);
  table.erase(*entry);
  std::vector<KeyValue*> lines = lines_of(removed);
  // Latest first, so that text handed to the same following line keeps its order.
  std::sort(lines.begin(), lines.end(), [](const KeyValue* a, const KeyValue* b) { return a->order > b->order; });
  if (Table* section = (*place)->section) {
    for (const KeyValue* line : lines) {
      hand_over_removed_text(document, *section, line->order, document.view(line->prefix));
    }
  }
  keep_emptied_table(document, **place, path, removed, lines);
  return {};
}

tl::expected<void, KeyPath> set_item(Document& document, const KeyPath& path, const PlanItem& item) {
  auto place = follow(document, path, true);
  if (!place) return tl::unexpected(place.error());
  Place& at = **place;
  const auto* table = std::get_if<PlanTable>(&item);
  if (table != nullptr && !at.in_inline) {
    set_table(document, at, path.back(), *table);
  } else {
    set_value(document, at, path.back(), new_item_value(document, item));
  }
  return {};
}

}  // namespace tarvox::toml
