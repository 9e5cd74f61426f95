#pragma once
// A lossless TOML document: every key and value keeps the text it was written
// with and the whitespace and comments around it, so writing an unedited
// document gives back the input byte for byte.
//
// All text lives in one string, `Document::text`: the input, followed by
// whatever edits add. Pieces of the document are spans of it, which keeps
// nodes small and reading free of per-piece allocations.
//
// Text ownership, so that every input byte has exactly one home:
// - a key/value line owns the blank lines, comment lines and indentation above
//   it (`prefix`), its key as written (dotted or not, with the whitespace up to
//   '='), the value with the whitespace around it and the comment after it,
//   and its line break;
// - a header section owns the lines above its header in the same way, the
//   text between its brackets, and what follows the brackets on its line;
// - whatever follows the last line belongs to the document (`trailing`).
// Dotted keys and headers create tables in the tree. Each key/value line
// remembers its place among the lines of its section (`order`), and each
// header its place among the headers (`position`): the writer restores both.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvox::toml {

// Arrays and inline tables, and the keys leading to a value, nest at most this
// deep; deeper input is refused instead of exhausting the stack.
inline constexpr std::size_t kMaxDepth = 128;

enum class Newline : std::uint8_t { None, Lf, CrLf };

std::string_view newline_text(Newline newline);

// A stretch of Document::text; empty when length is 0.
struct Span {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

struct Decor {
  Span prefix;
  Span suffix;
};

enum class ValueKind : std::uint8_t {
  String,
  Integer,
  Float,
  Boolean,
  OffsetDateTime,
  LocalDateTime,
  LocalDate,
  LocalTime,
  Array,
  InlineTable,
};

struct Value;
struct Table;

struct Array {
  // Each element's decor: the text before it, and the text between it and its
  // comma (empty for a last element without a comma).
  std::vector<Value> elements;
  bool trailing_comma = false;
  Span trailing;  // after the last element or its comma, before ']'
};

struct Value {
  ValueKind kind = ValueKind::String;
  Span raw;  // scalars as written
  // As the value of a key: the whitespace after '=' and, in a section, the
  // whitespace and comment after the value up to the line break.
  Decor decor;
  std::unique_ptr<Array> array;  // kind == Array
  std::unique_ptr<Table> table;  // kind == InlineTable
};

struct KeyValue {
  Span prefix;  // lines and indentation before the key (inline tables: whitespace)
  Span key;     // every part of the key as written, up to the '='
  Value value;
  Newline newline = Newline::Lf;  // unused inside inline tables
  std::uint32_t order = 0;        // place among the lines of its section
};

enum class TableKind : std::uint8_t {
  Header,    // defined by [a.b] or [[a.b]], or the root
  Implicit,  // exists only as the parent of deeper headers
  Dotted,    // created by a dotted key (a.b = 1)
  Inline,    // the table of an inline table value
};

struct Entry;
struct Item;

// Entries are found by name through a hash index once a table grows past a
// few keys, so building a large table stays linear.
class KeyIndex {
 public:
  const Entry* find(const std::vector<Entry>& entries, std::string_view name) const;
  void added(const std::vector<Entry>& entries);
  void rebuild(const std::vector<Entry>& entries);

 private:
  void insert(const std::vector<Entry>& entries, std::uint32_t index);
  std::vector<std::uint32_t> slots_;  // entry index + 1; 0 = free
};

struct Table {
  TableKind kind = TableKind::Implicit;
  Newline newline = Newline::Lf;  // after the header
  std::vector<Entry> entries;     // in order of definition

  // Header sections (and array-of-tables elements) only.
  Span prefix;         // lines before the header
  Span header;         // between the brackets as written; empty = generate from the path
  Span header_suffix;  // whitespace and comment after the closing bracket
  std::optional<std::uint32_t> position;  // among the document's headers; none = new

  // Section: lines left behind by removed keys, written after the last key.
  // Inline table: whitespace before '}'.
  Span trailing;

  Entry* find(std::string_view name);
  const Entry* find(std::string_view name) const;
  Entry& append(std::string name, Item item);
  void erase(const Entry& entry);

 private:
  KeyIndex index_;
};

struct ArrayOfTables {
  std::vector<Table> tables;  // each kind Header, with its own header and position
};

struct Item {
  std::variant<KeyValue, Table, ArrayOfTables> content;
};

struct Entry {
  std::string name;  // the decoded key
  Item item;
};

struct Document {
  std::string text;  // every span's text: the input, then what edits added
  Table root;        // kind Header, position 0, never a header line
  Span trailing;     // comment and blank lines after the last line
  bool byte_order_mark = false;
  Newline newline = Newline::Lf;  // for new lines: CRLF when the input has any
  std::uint32_t next_order = 0;

  Document();

  std::string_view view(Span span) const { return std::string_view(text).substr(span.offset, span.length); }
  // Appends `piece` to the text; taken by value because it is often built
  // from views of that same text.
  Span add(std::string piece);
};

// A section's key/value lines: its own keys and those of the dotted tables
// in it, in definition order (not line order).
std::vector<const KeyValue*> section_lines(const Table& section);
std::vector<KeyValue*> section_lines(Table& section);

// A table-like view of an item: a table, or the table of an inline table
// value. None for values of other kinds and for arrays of tables.
Table* as_table_like(Item& item);
const Table* as_table_like(const Item& item);

}  // namespace tarvox::toml
