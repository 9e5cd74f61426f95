#pragma once
// The reader's lexical half: a cursor over the text that reads whitespace,
// strings, numbers and literals, and stops with a Failure at the first fault.
// Internal to formats/json; everyone else uses json.h.

#include <cstddef>
#include <string>
#include <string_view>

#include "formats/json/json.h"

namespace tarvox::json::detail {

// Thrown inside the reader only; parse() turns it into a ParseError, so the
// structure code can stop at the first fault without checking every return.
struct Failure {
  std::size_t offset;
  const char* description;
};

[[noreturn]] void fail_at(std::size_t offset, const char* description);

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ == text_.size(); }
  // A NUL stands in for the end of the text: it matches no token, so the
  // caller reports its fault, which fail() rewords as the end of input.
  char peek() const { return at_end() ? '\0' : text_[pos_]; }
  void advance() { ++pos_; }
  bool consume(char c);
  bool consume_text(std::string_view expected);

  void skip_whitespace();
  std::string read_string();
  Value read_number();
  Value read_literal();

  // Whatever was expected, at the end of the text the fault is that the text
  // stopped too early.
  [[noreturn]] void fail(const char* description) const;

 private:
  void append_run(std::string& out, std::size_t string_start);
  void read_escape(std::string& out);
  char32_t read_code_point();
  unsigned read_hex4();
  void read_digits();
  Value integer_value(std::string_view token, std::size_t start) const;
  Value float_value(std::string_view token, std::size_t start) const;

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace tarvox::json::detail
