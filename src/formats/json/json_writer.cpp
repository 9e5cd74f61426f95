#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "formats/json/json.h"
#include "util/utf8.h"

namespace tarvox::json {
namespace {

// Compact output is the pretty layout with empty indent and newline, so both
// writers share one walk and cannot drift apart.
struct Layout {
  std::string_view indent_unit;
  std::string_view newline;
  std::string_view name_separator;
};

class Writer {
 public:
  explicit Writer(Layout layout) : layout_(layout) {}

  std::optional<std::string> run(const Value& value) {
    if (!write(value, 0)) return std::nullopt;
    return std::move(out_);
  }

 private:
  bool write(const Value& value, std::size_t depth) {
    if (value.is_object()) {
      return write_items(value.get_ref<const Value::object_t&>(), '{', '}', depth,
                         [&](const auto& member) {
                           if (!write_string(member.first)) return false;
                           out_ += layout_.name_separator;
                           return write(member.second, depth + 1);
                         });
    }
    if (value.is_array()) {
      return write_items(value.get_ref<const Value::array_t&>(), '[', ']', depth,
                         [&](const Value& element) { return write(element, depth + 1); });
    }
    if (value.is_string()) return write_string(value.get_ref<const std::string&>());
    // Numbers, booleans and null: nlohmann already writes doubles as the
    // shortest text that reads back the same, with a '.' or exponent.
    out_ += value.dump();
    return true;
  }

  template <class Items, class WriteItem>
  bool write_items(const Items& items, char opening, char closing, std::size_t depth,
                   WriteItem write_item) {
    out_ += opening;
    if (!items.empty()) {
      bool first = true;
      for (const auto& item : items) {
        if (!first) out_ += ',';
        first = false;
        start_line(depth + 1);
        if (!write_item(item)) return false;
      }
      start_line(depth);
    }
    out_ += closing;
    return true;
  }

  void start_line(std::size_t depth) {
    out_ += layout_.newline;
    for (std::size_t level = 0; level < depth; ++level) out_ += layout_.indent_unit;
  }

  bool write_string(std::string_view text) {
    if (!utf8::is_valid(text)) return false;
    out_ += '"';
    for (const char c : text) append_escaped(c);
    out_ += '"';
    return true;
  }

  void append_escaped(char c) {
    // '/' may be escaped but need not be; it stays as it is.
    constexpr std::string_view kShortEscaped = "\"\\\b\f\n\r\t";
    constexpr std::string_view kShortEscapeLetters = "\"\\bfnrt";
    constexpr std::string_view kHexDigits = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(c);
    if (const auto found = kShortEscaped.find(c); found != std::string_view::npos) {
      out_ += '\\';
      out_ += kShortEscapeLetters[found];
    } else if (byte < 0x20) {
      out_ += "\\u00";
      out_ += kHexDigits[byte >> 4];
      out_ += kHexDigits[byte & 0x0F];
    } else {
      out_ += c;
    }
  }

  Layout layout_;
  std::string out_;
};

}  // namespace

std::optional<std::string> write_compact(const Value& value) {
  return Writer({.indent_unit = "", .newline = "", .name_separator = ":"}).run(value);
}

std::optional<std::string> write_pretty(const Value& value, std::string_view indent_unit,
                                        std::string_view newline) {
  return Writer({.indent_unit = indent_unit, .newline = newline, .name_separator = ": "}).run(value);
}

}  // namespace tarvox::json
