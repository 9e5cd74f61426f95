// The TOML reader: one pass over the text, line by line, building the lossless
// document. Nesting is bounded by kMaxDepth, so the recursion into arrays and
// inline tables is too.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/patch_error.h"
#include "formats/toml/scalar_text.h"
#include "formats/toml/scanner.h"
#include "formats/toml/table_rules.h"
#include "formats/toml/toml.h"
#include "util/utf8.h"

namespace tarvox::toml {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Spans hold 32-bit offsets; edits need room to append.
constexpr std::size_t kMaxTextSize = 0x7FFFFFFF;

// A single-use recursive reader. Each parse_ method starts at `pos_`, advances it past what it
// consumed and returns false once an error is stored in `error_`. Text is assigned to nodes by
// slicing from a remembered start up to `pos_`, so the starts must follow one another without gaps
// for every byte to keep its one owner.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  tl::expected<Document, SyntaxError> run();

 private:
  bool fail(std::size_t offset, std::string description);
  bool fail(SyntaxError error);

  // Past the end this gives '\0', so callers can look ahead without bounds checks. A NUL byte in
  // the text looks the same, which is why the end itself is tested with at_end().
  char peek(std::size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  bool at_end() const { return pos_ >= text_.size(); }
  // The narrowing casts lose nothing because run() refuses texts longer than kMaxTextSize.
  Span slice(std::size_t from) const {
    return Span{static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(pos_ - from)};
  }
  std::string_view view(Span span) const { return text_.substr(span.offset, span.length); }
  void skip_blanks();

  bool end_line(std::size_t suffix_from, Span& suffix, Newline& newline);
  bool parse_header(std::size_t pending);
  bool parse_section_key_value(std::size_t pending);
  bool parse_key_value(Table& table, std::size_t depth, KeyValue& key_value, Table*& target,
                       std::string& name);
  bool parse_simple_key(KeyName& name);
  bool parse_value(Value& value, std::size_t depth);
  bool parse_array(Value& value, std::size_t depth);
  bool parse_inline_table(Value& value, std::size_t depth);
  bool skip_array_filler();

  std::string_view text_;
  std::size_t pos_ = 0;
  Document document_;
  // Points into the tree of `document_` at the table receiving key lines. It stays valid between
  // headers because those lines add entries only inside that table.
  Table* section_ = nullptr;
  std::size_t section_depth_ = 0;
  // Headers count from 1 because the root holds position 0.
  std::size_t next_position_ = 1;
  std::vector<KeyName> header_names_;  // reused from header to header
  std::optional<SyntaxError> error_;
};

bool Parser::fail(std::size_t offset, std::string description) {
  return fail(SyntaxError{offset, std::move(description)});
}

// Keeps the first error and returns false, so a caller can report and leave in one `return
// fail(...)`.
bool Parser::fail(SyntaxError error) {
  if (!error_) error_ = std::move(error);
  return false;
}

void Parser::skip_blanks() {
  while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
}

tl::expected<Document, SyntaxError> Parser::run() {
  if (text_.size() > kMaxTextSize) return tl::unexpected(SyntaxError{0, "text too large"});
  if (const auto bad = utf8::first_invalid(text_)) {
    return tl::unexpected(SyntaxError{*bad, "invalid UTF-8"});
  }
  // The mark stays in the text but no span covers it, since `pending` starts after it; the flag is
  // what records it.
  if (text_.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    document_.byte_order_mark = true;
    pos_ = kByteOrderMark.size();
  }
  document_.text = std::string(text_);
  section_ = &document_.root;
  // Blank and comment lines stay pending until a key or a header claims them.
  std::size_t pending = pos_;
  while (true) {
    skip_blanks();
    if (at_end()) break;
    const char c = peek();
    bool parsed = false;
    // `pending` is left alone here, so the line joins the prefix of whatever comes next. In "#
    // a\n\nk = 1\n" the key gets the first 5 bytes as its prefix, and `pending` then moves to 11.
    if (c == '#' || c == '\n' || c == '\r') {
      Span ignored;
      Newline newline = Newline::None;
      parsed = end_line(pos_, ignored, newline);
    } else {
      parsed = c == '[' ? parse_header(pending) : parse_section_key_value(pending);
      pending = pos_;
    }
    if (!parsed) return tl::unexpected(std::move(*error_));
  }
  document_.trailing = slice(pending);
  document_.newline = text_.find("\r\n") == std::string_view::npos ? Newline::Lf : Newline::CrLf;
  return std::move(document_);
}

// Expects the blanks before a comment or line break to be skipped already. The suffix runs from
// `suffix_from` to just before the break, which is recorded in `newline` instead; a last line
// without a break gets None.
bool Parser::end_line(std::size_t suffix_from, Span& suffix, Newline& newline) {
  if (peek() == '#') {
    const auto end = scan_comment(text_, pos_);
    if (!end) return fail(end.error());
    pos_ = *end;
  }
  suffix = slice(suffix_from);
  if (at_end()) {
    newline = Newline::None;
    return true;
  }
  if (peek() == '\n') {
    newline = Newline::Lf;
    ++pos_;
  } else if (peek() == '\r' && peek(1) == '\n') {
    newline = Newline::CrLf;
    pos_ += 2;
  } else {
    return fail(pos_, peek() == '\r' ? "carriage return without line feed" : "expected end of line");
  }
  return true;
}

// Reads `[a.b]` or `[[a.b]]` and makes that table the current section. The header span keeps the
// inner spacing: `[ a . b ]` gives the names a and b and the span " a . b ".
bool Parser::parse_header(std::size_t pending) {
  Table table;
  table.kind = TableKind::Header;
  table.prefix = slice(pending);
  const bool array = peek(1) == '[';
  pos_ += array ? 2 : 1;
  const std::size_t header_from = pos_;
  std::vector<KeyName>& names = header_names_;
  names.clear();
  while (true) {
    // Checked before a name is added, so 128 names pass and a 129th is refused.
    if (names.size() == kMaxDepth) return fail(pos_, "nesting deeper than 128 levels");
    if (!parse_simple_key(names.emplace_back())) return false;
    if (peek() != '.') break;
    ++pos_;
  }
  table.header = slice(header_from);
  // The closing brackets of an array header must touch: `[[a] ]` is refused.
  if (peek() != ']' || (array && peek(1) != ']')) {
    return fail(pos_, array ? "expected ']]' at the end of the header" : "expected ']' at the end of the header");
  }
  pos_ += array ? 2 : 1;
  const std::size_t suffix_from = pos_;
  skip_blanks();
  if (!end_line(suffix_from, table.header_suffix, table.newline)) return false;
  // The table is moved into the tree on the next line, so its suffix, newline and position all
  // have to be set by now.
  table.position = next_position_++;
  auto defined = define_header_table(document_.root, names, array, std::move(table));
  if (!defined) return fail(std::move(defined.error()));
  section_ = *defined;
  section_depth_ = names.size();
  return true;
}

bool Parser::parse_section_key_value(std::size_t pending) {
  KeyValue key_value;
  key_value.prefix = slice(pending);
  Table* target = nullptr;
  std::string name;
  if (!parse_key_value(*section_, section_depth_, key_value, target, name)) return false;
  const std::size_t suffix_from = pos_;
  skip_blanks();
  if (!end_line(suffix_from, key_value.value.decor.suffix, key_value.newline)) return false;
  // Numbered after the value is read, from one counter for the whole document. If `a = { b = 1, c
  // = 2 }` comes first, b gets 0, c gets 1 and a gets 2: orders rise within a section but may have
  // gaps.
  key_value.order = document_.next_order++;
  target->append(std::move(name), Item{std::move(key_value)});
  return true;
}

// `key = value`, leaving `target` at the table that receives the last key
// (dotted keys create tables on the way) and `name` at that key's name.
bool Parser::parse_key_value(Table& table, std::size_t depth, KeyValue& key_value, Table*& target,
                             std::string& name) {
  target = &table;
  const std::size_t key_from = pos_;
  KeyName key_name;
  if (!parse_simple_key(key_name)) return false;
  // A dot shows that the key just read names a table, so it is entered before the next key is
  // read. `a.b.c = 1` enters a, then b, and leaves c in `key_name`.
  while (peek() == '.') {
    ++pos_;
    // `depth` starts at the number of keys in the section's header, so at the root 127 dots pass,
    // and under `[a.b]` 125.
    if (++depth >= kMaxDepth) return fail(pos_, "nesting deeper than 128 levels");
    auto next = enter_dotted_table(*target, key_name);
    if (!next) return fail(std::move(next.error()));
    target = *next;
    if (!parse_simple_key(key_name)) return false;
  }
  // Compares decoded names, so `"a"` and `a` clash. Testing before the value is read reports the
  // duplicate ahead of any fault in that value.
  if (target->find(key_name.text) != nullptr) return fail(key_name.offset, "duplicate key");
  if (peek() != '=') return fail(pos_, "expected '=' after the key");
  // Includes the blanks before '=' but not the '=' itself, which no span holds.
  key_value.key = slice(key_from);
  ++pos_;
  const std::size_t value_from = pos_;
  skip_blanks();
  key_value.value.decor.prefix = slice(value_from);
  if (!parse_value(key_value.value, depth + 1)) return false;
  name = std::move(key_name.text);
  return true;
}

// Skips blanks on both sides, so callers can test directly for '.', '=' or ']'. `name.offset` is
// taken after the leading blanks, so errors point at the key itself.
bool Parser::parse_simple_key(KeyName& name) {
  skip_blanks();
  name.offset = pos_;
  const char c = peek();
  if (c == '"' || c == '\'') {
    // The third quote decides: the empty key `""` passes, while `"""` is refused before the string
    // is scanned.
    if (peek(1) == c && peek(2) == c) return fail(pos_, "a multi-line string cannot be a key");
    const auto scanned = scan_string(text_, pos_);
    if (!scanned) return fail(scanned.error());
    pos_ = scanned->end;
    name.text = decode_key(view(slice(name.offset)));
  } else {
    while (pos_ < text_.size() && is_bare_key_char(text_[pos_])) ++pos_;
    // Also catches missing names, as in `[]`, `a..b` or `= 1`.
    if (pos_ == name.offset) return fail(pos_, "expected a key");
    name.text = std::string(view(slice(name.offset)));
  }
  skip_blanks();
  return true;
}

// The first character selects the kind of value. Arrays and inline tables return early and leave
// `raw` empty, as their text lives in their parts.
bool Parser::parse_value(Value& value, std::size_t depth) {
  const std::size_t start = pos_;
  const char c = peek();
  if (c == '[') return parse_array(value, depth + 1);
  if (c == '{') return parse_inline_table(value, depth + 1);
  if (c == '"' || c == '\'') {
    const auto scanned = scan_string(text_, pos_);
    if (!scanned) return fail(scanned.error());
    pos_ = scanned->end;
    value.kind = ValueKind::String;
  } else if (text_.substr(pos_, 4) == "true") {
    // What follows the word is not examined here: `truex` stops after four bytes, and the caller
    // rejects the x where it expects a line end, comma or bracket.
    pos_ += 4;
    value.kind = ValueKind::Boolean;
  } else if (text_.substr(pos_, 5) == "false") {
    pos_ += 5;
    value.kind = ValueKind::Boolean;
  } else if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'i' || c == 'n') {
    // The letters i and n admit `inf` and `nan`. The scanner tells numbers from dates and reports
    // which kind it found.
    const auto scanned = scan_number_or_date(text_, pos_);
    if (!scanned) return fail(scanned.error());
    pos_ = scanned->end;
    value.kind = scanned->kind;
  } else {
    return fail(pos_, "expected a value");
  }
  value.raw = slice(start);
  return true;
}

// Fails only on a bad comment. At the end of the text or on a lone carriage return it stops and
// returns true, leaving the caller to find that no value, comma or bracket follows.
bool Parser::skip_array_filler() {
  while (!at_end()) {
    const char c = peek();
    if (c == ' ' || c == '\t' || c == '\n') {
      ++pos_;
    } else if (c == '\r' && peek(1) == '\n') {
      pos_ += 2;
    } else if (c == '#') {
      const auto end = scan_comment(text_, pos_);
      if (!end) return fail(end.error());
      pos_ = *end;
    } else {
      break;
    }
  }
  return true;
}

// `from` marks where unassigned text begins. In `[ 1 , 2 ]` the 1 gets a space as prefix and one
// as suffix, the 2 gets a space as prefix, and the space before ']' becomes the array's
// `trailing`.
bool Parser::parse_array(Value& value, std::size_t depth) {
  if (depth > kMaxDepth) return fail(pos_, "nesting deeper than 128 levels");
  const std::size_t start = pos_;
  value.kind = ValueKind::Array;
  value.array = std::make_unique<Array>();
  Array& array = *value.array;
  ++pos_;
  std::size_t from = pos_;
  while (true) {
    if (!skip_array_filler()) return false;
    if (peek() == ']') break;
    Value& element = array.elements.emplace_back();
    element.decor.prefix = slice(from);
    if (!parse_value(element, depth)) return false;
    // Cleared after each element and set again at its comma, so `[1,]` ends with true and `[1]`
    // with false.
    array.trailing_comma = false;
    from = pos_;
    if (!skip_array_filler()) return false;
    if (peek() == ']') break;
    if (peek() != ',') {
      // When the text runs out after an element, the error points at the opening bracket, not at
      // the end of the text.
      return fail(at_end() ? start : pos_, at_end() ? "unterminated array" : "expected ',' or ']' in an array");
    }
    element.decor.suffix = slice(from);
    array.trailing_comma = true;
    ++pos_;
    from = pos_;
  }
  array.trailing = slice(from);
  ++pos_;
  return true;
}

// Only spaces and tabs are skipped between pairs, so a line break there is an error, unlike in
// arrays.
bool Parser::parse_inline_table(Value& value, std::size_t depth) {
  if (depth > kMaxDepth) return fail(pos_, "nesting deeper than 128 levels");
  value.kind = ValueKind::InlineTable;
  value.table = std::make_unique<Table>();
  Table& table = *value.table;
  table.kind = TableKind::Inline;
  ++pos_;
  std::size_t from = pos_;
  skip_blanks();
  if (peek() == '}') {
    table.trailing = slice(from);
    ++pos_;
    return true;
  }
  while (true) {
    KeyValue key_value;
    key_value.prefix = slice(from);
    key_value.newline = Newline::None;
    Table* target = nullptr;
    std::string name;
    if (!parse_key_value(table, depth, key_value, target, name)) return false;
    from = pos_;
    skip_blanks();
    const char c = peek();
    if (c != ',' && c != '}') return fail(pos_, "expected ',' or '}' in an inline table");
    // Blanks before a comma belong to the value, those before '}' to the table, so `{ a = 1 }`
    // leaves the suffix of 1 empty.
    if (c == ',') {
      key_value.value.decor.suffix = slice(from);
    } else {
      table.trailing = slice(from);
    }
    key_value.order = document_.next_order++;
    // With a dotted key `target` is a table nested in this one, so the pair is added there and not
    // to `table`.
    target->append(std::move(name), Item{std::move(key_value)});
    ++pos_;
    if (c == '}') return true;
    from = pos_;
    skip_blanks();
    if (peek() == '}') return fail(pos_, "trailing comma in an inline table");
  }
}

}  // namespace

tl::expected<Document, SyntaxError> parse(std::string_view text) { return Parser(text).run(); }

}  // namespace tarvox::toml
