#include "formats/toml/scalar_text.h"

#include <charconv>
#include <limits>

#include "formats/toml/scanner.h"
#include "util/utf8.h"

namespace tarvox::toml {
namespace {

std::uint32_t hex_value(std::string_view digits) {
  std::uint32_t code = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), code, 16);
  return code;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// From a backslash followed by optional blanks and a line break: past every
// blank and line break that follows.
std::size_t skip_line_ending_backslash(std::string_view s, std::size_t i) {
  ++i;
  while (i < s.size() && (is_blank(s[i]) || s[i] == '\n' || s[i] == '\r')) ++i;
  return i;
}

std::string unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] != '\\') {
      out += s[i++];
      continue;
    }
    const char kind = s[i + 1];
    switch (kind) {
      case 'b': out += '\b'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'f': out += '\f'; break;
      case 'r': out += '\r'; break;
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case 'u':
      case 'U': {
        const std::size_t digits = kind == 'u' ? 4 : 8;
        utf8::append(out, hex_value(s.substr(i + 2, digits)));
        i += 2 + digits;
        continue;
      }
      default:
        i = skip_line_ending_backslash(s, i);
        continue;
    }
    i += 2;
  }
  return out;
}

// A newline right after the opening delimiter is not part of the content.
std::string_view trim_first_newline(std::string_view content) {
  if (content.substr(0, 1) == "\n") return content.substr(1);
  if (content.substr(0, 2) == "\r\n") return content.substr(2);
  return content;
}

std::string without_underscores(std::string_view raw) {
  std::string digits;
  digits.reserve(raw.size());
  for (const char c : raw) {
    if (c != '_') digits += c;
  }
  return digits;
}

void append_basic_escaped(std::string& out, std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '"';
  for (const char c : value) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (is_control(c)) {
          const auto byte = static_cast<unsigned char>(c);
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

std::string decode_string(std::string_view raw) {
  const bool multi_line = raw.size() >= 6 && raw[1] == raw[0] && raw[2] == raw[0];
  const std::size_t delimiter = multi_line ? 3 : 1;
  std::string_view content = raw.substr(delimiter, raw.size() - 2 * delimiter);
  if (multi_line) content = trim_first_newline(content);
  if (raw[0] == '\'') return std::string(content);
  return unescape(content);
}

std::string decode_key(std::string_view raw) {
  if (!raw.empty() && (raw[0] == '"' || raw[0] == '\'')) return decode_string(raw);
  return std::string(raw);
}

std::int64_t decode_integer(std::string_view raw) {
  std::string digits = without_underscores(raw);
  int base = 10;
  std::size_t start = digits[0] == '+' ? 1 : 0;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'o' || digits[1] == 'b')) {
    base = digits[1] == 'x' ? 16 : digits[1] == 'o' ? 8 : 2;
    start = 2;
  }
  std::int64_t value = 0;
  std::from_chars(digits.data() + start, digits.data() + digits.size(), value, base);
  return value;
}

double decode_float(std::string_view raw) {
  const bool negative = raw[0] == '-';
  const std::string_view body = raw.substr(raw[0] == '+' || raw[0] == '-' ? 1 : 0);
  if (body == "inf") {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (body == "nan") return std::numeric_limits<double>::quiet_NaN();
  const std::string digits = without_underscores(body);
  double value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return negative ? -value : value;
}

std::string normalise_date_time(std::string_view raw) {
  std::string text(raw);
  if (text.size() > 10 && text[4] == '-' && (text[10] == ' ' || text[10] == 't')) text[10] = 'T';
  if (!text.empty() && text.back() == 'z') text.back() = 'Z';
  return text;
}

std::string render_string(std::string_view value) {
  bool has_backslash = false;
  bool literal_possible = true;
  for (const char c : value) {
    if (c == '\\') has_backslash = true;
    if (c == '\'' || (is_control(c) && c != '\t')) literal_possible = false;
  }
  std::string out;
  if (has_backslash && literal_possible) {
    out.reserve(value.size() + 2);
    out += '\'';
    out += value;
    out += '\'';
    return out;
  }
  append_basic_escaped(out, value);
  return out;
}

std::string render_key(std::string_view name) {
  bool bare = !name.empty();
  for (const char c : name) bare = bare && is_bare_key_char(c);
  if (bare) return std::string(name);
  std::string out;
  append_basic_escaped(out, name);
  return out;
}

}  // namespace tarvox::toml
