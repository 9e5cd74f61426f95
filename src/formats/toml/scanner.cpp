#include "formats/toml/scanner.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace tarvox::toml {
namespace {

using Result = tl::expected<Scanned, SyntaxError>;

tl::unexpected<SyntaxError> error_at(std::size_t offset, std::string description) {
  return tl::unexpected<SyntaxError>(SyntaxError{offset, std::move(description)});
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int digit_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

char at_or_nul(std::string_view text, std::size_t i) { return i < text.size() ? text[i] : '\0'; }

// Offset past "\r\n" or "\n" at `i`, or none.
std::size_t line_break_end(std::string_view text, std::size_t i) {
  if (at_or_nul(text, i) == '\n') return i + 1;
  if (at_or_nul(text, i) == '\r' && at_or_nul(text, i + 1) == '\n') return i + 2;
  return 0;
}

// ---- strings --------------------------------------------------------------

tl::expected<std::size_t, SyntaxError> scan_escape(std::string_view text, std::size_t at) {
  const char kind = at_or_nul(text, at + 1);
  switch (kind) {
    case 'b': case 't': case 'n': case 'f': case 'r': case '"': case '\\':
      return at + 2;
    case 'u':
    case 'U': {
      const std::size_t digits = kind == 'u' ? 4 : 8;
      std::uint32_t code = 0;
      for (std::size_t i = 0; i < digits; ++i) {
        const char c = at_or_nul(text, at + 2 + i);
        if (!is_hex_digit(c)) return error_at(at, "invalid unicode escape");
        code = code * 16 + static_cast<std::uint32_t>(digit_value(c));
      }
      if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return error_at(at, "unicode escape is not a scalar value");
      }
      return at + 2 + digits;
    }
    default:
      return error_at(at, "invalid escape sequence");
  }
}

// A run of closing quotes: three end the string, up to two more belong to it.
tl::expected<std::size_t, SyntaxError> closing_quotes(std::string_view text, std::size_t i,
                                                      char quote, std::size_t& run) {
  run = 0;
  while (at_or_nul(text, i + run) == quote) ++run;
  if (run > 5) return error_at(i, "too many quotes at the end of a multi-line string");
  return i + run;
}

Result scan_single_line(std::string_view text, std::size_t at, char quote) {
  for (std::size_t i = at + 1; i < text.size();) {
    const char c = text[i];
    if (c == quote) return Scanned{i + 1, ValueKind::String};
    if (c == '\\' && quote == '"') {
      auto next = scan_escape(text, i);
      if (!next) return tl::unexpected(next.error());
      i = *next;
      continue;
    }
    if (c == '\n' || c == '\r') return error_at(at, "unterminated string");
    if (is_control(c)) return error_at(i, "control character in string");
    ++i;
  }
  return error_at(at, "unterminated string");
}

// After a line-ending backslash: the whitespace and line breaks it swallows.
std::size_t skip_folded_whitespace(std::string_view text, std::size_t i) {
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
    } else if (const std::size_t after = line_break_end(text, i)) {
      i = after;
    } else {
      break;
    }
  }
  return i;
}

Result scan_multi_line(std::string_view text, std::size_t at, char quote) {
  for (std::size_t i = at + 3; i < text.size();) {
    const char c = text[i];
    if (c == quote) {
      std::size_t run = 0;
      auto end = closing_quotes(text, i, quote, run);
      if (!end) return tl::unexpected(end.error());
      if (run >= 3) return Scanned{*end, ValueKind::String};
      i = *end;
    } else if (c == '\\' && quote == '"') {
      std::size_t j = i + 1;
      while (at_or_nul(text, j) == ' ' || at_or_nul(text, j) == '\t') ++j;
      if (line_break_end(text, j) != 0) {
        i = skip_folded_whitespace(text, j);
        continue;
      }
      auto next = scan_escape(text, i);
      if (!next) return tl::unexpected(next.error());
      i = *next;
    } else if (const std::size_t after = line_break_end(text, i)) {
      i = after;
    } else if (is_control(c)) {
      return error_at(i, c == '\r' ? "carriage return without line feed" : "control character in string");
    } else {
      ++i;
    }
  }
  return error_at(at, "unterminated multi-line string");
}

// ---- date-times -----------------------------------------------------------

bool digits_at(std::string_view s, std::size_t at, std::size_t count) {
  if (at + count > s.size()) return false;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!is_digit(s[i])) return false;
  }
  return true;
}

int number_at(std::string_view s, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (s[i] - '0');
  return value;
}

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap_year(year)) return 29;
  return kDays[month - 1];
}

bool is_full_date(std::string_view s) {
  if (s.size() < 10 || !digits_at(s, 0, 4) || s[4] != '-' || !digits_at(s, 5, 2) || s[7] != '-' ||
      !digits_at(s, 8, 2)) {
    return false;
  }
  const int year = number_at(s, 0, 4);
  const int month = number_at(s, 5, 2);
  const int day = number_at(s, 8, 2);
  return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

// Length of HH:MM:SS[.fraction] at the start of `s`, or 0.
std::size_t partial_time_length(std::string_view s) {
  if (!digits_at(s, 0, 2) || at_or_nul(s, 2) != ':' || !digits_at(s, 3, 2) ||
      at_or_nul(s, 5) != ':' || !digits_at(s, 6, 2)) {
    return 0;
  }
  if (number_at(s, 0, 2) > 23 || number_at(s, 3, 2) > 59 || number_at(s, 6, 2) > 60) return 0;
  std::size_t length = 8;
  if (at_or_nul(s, length) == '.') {
    ++length;
    if (!is_digit(at_or_nul(s, length))) return 0;
    while (is_digit(at_or_nul(s, length))) ++length;
  }
  return length;
}

bool is_offset(std::string_view s) {
  if (s == "Z" || s == "z") return true;
  return s.size() == 6 && (s[0] == '+' || s[0] == '-') && digits_at(s, 1, 2) && s[3] == ':' &&
         digits_at(s, 4, 2) && number_at(s, 1, 2) <= 23 && number_at(s, 4, 2) <= 59;
}

std::optional<ValueKind> classify_date_time(std::string_view token) {
  if (!is_full_date(token)) return std::nullopt;
  if (token.size() == 10) return ValueKind::LocalDate;
  const char separator = token[10];
  if (separator != 'T' && separator != 't' && separator != ' ') return std::nullopt;
  const std::string_view time = token.substr(11);
  const std::size_t time_length = partial_time_length(time);
  if (time_length == 0) return std::nullopt;
  const std::string_view offset = time.substr(time_length);
  if (offset.empty()) return ValueKind::LocalDateTime;
  if (is_offset(offset)) return ValueKind::OffsetDateTime;
  return std::nullopt;
}

// ---- numbers --------------------------------------------------------------

template <class IsDigit>
std::size_t digits_with_underscores(std::string_view s, std::size_t at, IsDigit is_digit_of) {
  if (!is_digit_of(at_or_nul(s, at))) return std::string_view::npos;
  std::size_t i = at + 1;
  while (i < s.size()) {
    if (is_digit_of(s[i])) {
      ++i;
    } else if (s[i] == '_' && is_digit_of(at_or_nul(s, i + 1))) {
      i += 2;
    } else {
      break;
    }
  }
  return i;
}

// Whether the digits (underscores skipped) in `base` stay within `limit`.
bool fits(std::string_view digits, unsigned base, std::uint64_t limit) {
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c == '_') continue;
    const auto digit = static_cast<std::uint64_t>(digit_value(c));
    if (value > (limit - digit) / base) return false;
    value = value * base + digit;
  }
  return true;
}

constexpr std::uint64_t kInt64Max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

Result classify_prefixed_integer(std::string_view token, std::size_t at, bool has_sign) {
  if (has_sign) return error_at(at, "a sign is only allowed on decimal integers");
  const char base_letter = token[1];
  const unsigned base = base_letter == 'x' ? 16 : base_letter == 'o' ? 8 : 2;
  const auto is_base_digit = [base](char c) {
    if (base == 16) return is_hex_digit(c);
    return c >= '0' && c < static_cast<char>('0' + base);
  };
  if (digits_with_underscores(token, 2, is_base_digit) != token.size()) {
    return error_at(at, "invalid integer");
  }
  if (!fits(token.substr(2), base, kInt64Max)) return error_at(at, "integer out of range");
  return Scanned{at + token.size(), ValueKind::Integer};
}

Result classify_number(std::string_view token, std::size_t at) {
  const bool has_sign = !token.empty() && (token[0] == '+' || token[0] == '-');
  const std::string_view body = token.substr(has_sign ? 1 : 0);
  if (body == "inf" || body == "nan") return Scanned{at + token.size(), ValueKind::Float};
  if (body.size() >= 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'o' || body[1] == 'b')) {
    return classify_prefixed_integer(body, at, has_sign);
  }
  const std::size_t integer_end = digits_with_underscores(body, 0, is_digit);
  if (integer_end == std::string_view::npos) return error_at(at, "invalid number");
  if (body[0] == '0' && integer_end > 1) return error_at(at, "leading zeros are not allowed");
  std::size_t i = integer_end;
  bool is_float = false;
  if (at_or_nul(body, i) == '.') {
    i = digits_with_underscores(body, i + 1, is_digit);
    if (i == std::string_view::npos) return error_at(at, "invalid float");
    is_float = true;
  }
  if (at_or_nul(body, i) == 'e' || at_or_nul(body, i) == 'E') {
    ++i;
    if (at_or_nul(body, i) == '+' || at_or_nul(body, i) == '-') ++i;
    i = digits_with_underscores(body, i, is_digit);
    if (i == std::string_view::npos) return error_at(at, "invalid float");
    is_float = true;
  }
  if (i != body.size()) return error_at(at, "invalid number");
  if (is_float) return Scanned{at + token.size(), ValueKind::Float};
  const bool negative = has_sign && token[0] == '-';
  if (!fits(body, 10, negative ? kInt64Max + 1 : kInt64Max)) {
    return error_at(at, "integer out of range");
  }
  return Scanned{at + token.size(), ValueKind::Integer};
}

bool is_token_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '+' ||
         c == '-' || c == '.' || c == ':';
}

std::size_t token_end(std::string_view text, std::size_t i) {
  while (i < text.size() && is_token_char(text[i])) ++i;
  return i;
}

}  // namespace

bool is_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && c != '\t') || byte == 0x7F;
}

bool is_bare_key_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
}

tl::expected<Scanned, SyntaxError> scan_string(std::string_view text, std::size_t at) {
  const char quote = text[at];
  const bool multi_line = at_or_nul(text, at + 1) == quote && at_or_nul(text, at + 2) == quote;
  return multi_line ? scan_multi_line(text, at, quote) : scan_single_line(text, at, quote);
}

tl::expected<Scanned, SyntaxError> scan_number_or_date(std::string_view text, std::size_t at) {
  std::size_t end = token_end(text, at);
  std::string_view token = text.substr(at, end - at);
  // A date and a time may be separated by one space instead of 'T'.
  if (token.size() == 10 && is_full_date(token) && at_or_nul(text, end) == ' ' &&
      digits_at(text, end + 1, 2) && at_or_nul(text, end + 3) == ':') {
    end = token_end(text, end + 1);
    token = text.substr(at, end - at);
  }
  if (token.size() >= 5 && digits_at(token, 0, 4) && token[4] == '-') {
    const std::optional<ValueKind> kind = classify_date_time(token);
    if (!kind) return error_at(at, "invalid date-time");
    return Scanned{end, *kind};
  }
  if (token.size() >= 3 && digits_at(token, 0, 2) && token[2] == ':') {
    if (partial_time_length(token) != token.size()) return error_at(at, "invalid time");
    return Scanned{end, ValueKind::LocalTime};
  }
  return classify_number(token, at);
}

tl::expected<std::size_t, SyntaxError> scan_comment(std::string_view text, std::size_t at) {
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || (c == '\r' && at_or_nul(text, i + 1) == '\n')) return i;
    if (is_control(c)) {
      return error_at(i, c == '\r' ? "carriage return without line feed" : "control character in comment");
    }
  }
  return text.size();
}

}  // namespace tarvox::toml
