/*
 * Keeps a table's entries in definition order while making them quick to find by name, and walks
 * the tree for the lines of a section. Table::append and Table::erase change the entry vector and
 * its KeyIndex together; changing the vector alone would leave the index pointing at wrong
 * entries. Document::add only appends, so spans handed out earlier keep their meaning.
 */
#include "formats/toml/document.h"

#include <functional>
#include <utility>

namespace tarvox::toml {
namespace {

// Below this many entries a linear scan beats hashing.
constexpr std::size_t kIndexThreshold = 8;

std::size_t hash_name(std::string_view name) { return std::hash<std::string_view>{}(name); }

}  // namespace

std::string_view newline_text(Newline newline) {
  switch (newline) {
    case Newline::Lf:
      return "\n";
    case Newline::CrLf:
      return "\r\n";
    case Newline::None:
      break;
  }
  return "";
}

// Without slots this is a linear scan. Otherwise it probes slot by slot from the name's hash,
// comparing names because different names can share a slot.
const Entry* KeyIndex::find(const std::vector<Entry>& entries, std::string_view name) const {
  if (slots_.empty()) {
    for (const Entry& entry : entries) {
      if (entry.name == name) return &entry;
    }
    return nullptr;
  }
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash_name(name) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t stored = slots_[slot];
    // A free slot proves the name absent: erasing rebuilds the index instead of clearing one slot,
    // so no probe run has a gap.
    if (stored == 0) return nullptr;
    const Entry& entry = entries[stored - 1];
    if (entry.name == name) return &entry;
  }
}

void KeyIndex::insert(const std::vector<Entry>& entries, std::uint32_t index) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = hash_name(entries[index].name) & mask;
  while (slots_[slot] != 0) slot = (slot + 1) & mask;
  slots_[slot] = index + 1;
}

// Must run after the new entry is pushed, since it indexes the last one. The ninth entry triggers
// the first rebuild, with 64 slots; the 33rd makes 33 * 2 exceed 64 and triggers the next, with
// 256.
void KeyIndex::added(const std::vector<Entry>& entries) {
  if (entries.size() <= kIndexThreshold) return;
  if (entries.size() * 2 > slots_.size()) {
    rebuild(entries);
    return;
  }
  insert(entries, static_cast<std::uint32_t>(entries.size() - 1));
}

void KeyIndex::rebuild(const std::vector<Entry>& entries) {
  slots_.clear();
  if (entries.size() <= kIndexThreshold) return;
  // The capacity stays a power of two so that `size - 1` works as a mask, and at least four times
  // the entry count, so a probe always meets a free slot.
  std::size_t capacity = 16;
  while (capacity < entries.size() * 4) capacity *= 2;
  slots_.assign(capacity, 0);
  for (std::size_t i = 0; i < entries.size(); ++i) insert(entries, static_cast<std::uint32_t>(i));
}

Entry* Table::find(std::string_view name) {
  return const_cast<Entry*>(index_.find(entries, name));
}

const Entry* Table::find(std::string_view name) const { return index_.find(entries, name); }

// The returned reference lasts until the next append or erase, either of which may move the
// entries.
Entry& Table::append(std::string name, Item item) {
  entries.push_back(Entry{std::move(name), std::move(item)});
  index_.added(entries);
  return entries.back();
}

// `entry` must be an element of this table's own vector, because its index is computed from its
// address. Later entries move down by one, which changes their stored indexes, hence the full
// rebuild.
void Table::erase(const Entry& entry) {
  entries.erase(entries.begin() + (&entry - entries.data()));
  index_.rebuild(entries);
}

Document::Document() {
  root.kind = TableKind::Header;
  root.position = 0;
}

Span Document::add(std::string piece) {
  const Span span{static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(piece.size())};
  text += piece;
  return span;
}

namespace {

// Descends only into dotted tables, whose keys are written among this section's lines. Header and
// implicit tables and arrays of tables are passed over, as their lines belong to other sections.
void collect_lines(const Table& table, std::vector<const KeyValue*>& lines) {
  for (const Entry& entry : table.entries) {
    if (const auto* key_value = std::get_if<KeyValue>(&entry.item.content)) {
      lines.push_back(key_value);
    } else if (const auto* dotted = std::get_if<Table>(&entry.item.content);
               dotted != nullptr && dotted->kind == TableKind::Dotted) {
      collect_lines(*dotted, lines);
    }
  }
}

}  // namespace

std::vector<const KeyValue*> section_lines(const Table& section) {
  std::vector<const KeyValue*> lines;
  collect_lines(section, lines);
  return lines;
}

std::vector<KeyValue*> section_lines(Table& section) {
  std::vector<KeyValue*> lines;
  for (const KeyValue* line : section_lines(static_cast<const Table&>(section))) {
    lines.push_back(const_cast<KeyValue*>(line));
  }
  return lines;
}

Table* as_table_like(Item& item) {
  return const_cast<Table*>(as_table_like(static_cast<const Item&>(item)));
}

const Table* as_table_like(const Item& item) {
  if (const auto* table = std::get_if<Table>(&item.content)) return table;
  if (const auto* key_value = std::get_if<KeyValue>(&item.content)) {
    if (key_value->value.kind == ValueKind::InlineTable) return key_value->value.table.get();
  }
  return nullptr;
}

}  // namespace tarvox::toml
