#include "formats/json/json_scanner.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <system_error>

#include "util/utf8.h"

namespace tarvox::json::detail {
namespace {

constexpr const char* kLoneSurrogate = "lone surrogate escape";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Bytes copied into a string as they are; everything else ends the run.
bool is_plain(char c) { return c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20; }

bool is_high_surrogate(unsigned code) { return code >= 0xD800 && code <= 0xDBFF; }
bool is_low_surrogate(unsigned code) { return code >= 0xDC00 && code <= 0xDFFF; }

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The character an escape such as \n stands for, or NUL for anything else.
char simple_escape(char letter) {
  constexpr std::string_view kLetters = "\"\\/bfnrt";
  constexpr std::string_view kMeanings = "\"\\/\b\f\n\r\t";
  const auto found = kLetters.find(letter);
  return found == std::string_view::npos ? '\0' : kMeanings[found];
}

template <class Number>
std::optional<Number> to_number(std::string_view token) {
  Number number{};
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), number);
  if (error != std::errc{} || end != token.data() + token.size()) return std::nullopt;
  return number;
}

}  // namespace

void fail_at(std::size_t offset, const char* description) { throw Failure{offset, description}; }

void Scanner::fail(const char* description) const {
  fail_at(pos_, at_end() ? "unexpected end of input" : description);
}

bool Scanner::consume(char c) {
  if (at_end() || text_[pos_] != c) return false;
  ++pos_;
  return true;
}

bool Scanner::consume_text(std::string_view expected) {
  if (!text_.substr(pos_).starts_with(expected)) return false;
  pos_ += expected.size();
  return true;
}

void Scanner::skip_whitespace() {
  while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r') ++pos_;
}

std::string Scanner::read_string() {
  const std::size_t start = pos_;
  ++pos_;
  std::string out;
  while (true) {
    append_run(out, start);
    if (consume('"')) return out;
    if (peek() != '\\') fail("control character in string");
    read_escape(out);
  }
}

// Runs end only at ASCII bytes, so checking each run on its own checks the
// whole string without splitting a multi-byte sequence.
void Scanner::append_run(std::string& out, std::size_t string_start) {
  const std::size_t run_start = pos_;
  while (!at_end() && is_plain(text_[pos_])) ++pos_;
  const std::string_view run = text_.substr(run_start, pos_ - run_start);
  if (!utf8::is_valid(run)) fail_at(string_start, "invalid UTF-8 in string");
  out.append(run);
}

void Scanner::read_escape(std::string& out) {
  ++pos_;
  if (peek() == 'u') {
    utf8::append(out, read_code_point());
    return;
  }
  const char decoded = simple_escape(peek());
  if (decoded == '\0') fail("invalid escape in string");
  out += decoded;
  ++pos_;
}

// A surrogate must come as a high-low pair of escapes; alone it names no
// character and could not be written back as UTF-8.
char32_t Scanner::read_code_point() {
  const std::size_t escape_start = pos_ - 1;
  const unsigned first = read_hex4();
  if (is_low_surrogate(first)) fail_at(escape_start, kLoneSurrogate);
  if (!is_high_surrogate(first)) return first;
  if (!consume('\\') || peek() != 'u') fail_at(escape_start, kLoneSurrogate);
  const unsigned second = read_hex4();
  if (!is_low_surrogate(second)) fail_at(escape_start, kLoneSurrogate);
  return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
}

unsigned Scanner::read_hex4() {
  ++pos_;
  unsigned code = 0;
  for (int digit = 0; digit < 4; ++digit) {
    const int value = hex_value(peek());
    if (value < 0) fail("invalid \\u escape");
    code = code * 16 + static_cast<unsigned>(value);
    ++pos_;
  }
  return code;
}

Value Scanner::read_number() {
  const std::size_t start = pos_;
  consume('-');
  if (consume('0')) {
    if (is_digit(peek())) fail("leading zero in number");
  } else {
    read_digits();
  }
  bool integral = true;
  if (consume('.')) {
    integral = false;
    read_digits();
  }
  if (consume('e') || consume('E')) {
    integral = false;
    if (peek() == '+' || peek() == '-') ++pos_;
    read_digits();
  }
  const std::string_view token = text_.substr(start, pos_ - start);
  return integral ? integer_value(token, start) : float_value(token, start);
}

void Scanner::read_digits() {
  if (!is_digit(peek())) fail("invalid number");
  while (is_digit(peek())) ++pos_;
}

// Non-negative integers are unsigned, negative ones signed, and those beyond
// 64 bits fall back to double, as nlohmann's own reader makes them.
Value Scanner::integer_value(std::string_view token, std::size_t start) const {
  if (token.front() == '-') {
    if (const auto number = to_number<std::int64_t>(token)) return *number;
  } else if (const auto number = to_number<std::uint64_t>(token)) {
    return *number;
  }
  return float_value(token, start);
}

// Beyond the range of double there is nothing faithful to keep: an infinity
// would be written back as null. RFC 8259 lets a reader set this limit.
Value Scanner::float_value(std::string_view token, std::size_t start) const {
  const auto number = to_number<double>(token);
  if (!number) fail_at(start, "number out of range");
  return *number;
}

Value Scanner::read_literal() {
  if (consume_text("true")) return true;
  if (consume_text("false")) return false;
  if (consume_text("null")) return nullptr;
  fail("invalid literal");
}

}  // namespace tarvox::json::detail
