#pragma once
// The reader's lexical half: tokens with their offsets, comments and
// whitespace skipped. Internal to formats/jsonc.

#include <cstddef>
#include <string>
#include <string_view>

#include "formats/json/json.h"

namespace tarvox::jsonc::detail {

// Thrown inside the reader only; parse_tree() turns it into a ParseError.
struct Failure {
  std::size_t offset;
  std::string description;
};

[[noreturn]] void fail_at(std::size_t offset, std::string description);

enum class TokenKind {
  open_brace,
  close_brace,
  open_bracket,
  close_bracket,
  colon,
  comma,
  string,
  number,
  boolean,
  null,
  end,
};

struct Token {
  TokenKind kind = TokenKind::end;
  std::size_t offset = 0;
  std::size_t length = 0;
  json::Value value;  // strings, numbers, booleans: the decoded value
};

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  const Token& peek();
  Token take();

  // At the end of the text the fault is always that the text stopped early.
  [[noreturn]] void fail(const Token& token, const char* description) const;

 private:
  Token scan();
  void skip_whitespace_and_comments();
  void skip_line_comment();
  void skip_block_comment();
  Token punctuation(TokenKind kind);
  Token string_token();
  Token number_token();
  Token literal_token();
  void scan_digits();

  std::string_view text_;
  std::size_t pos_ = 0;
  Token peeked_;
  bool has_peeked_ = false;
};

}  // namespace tarvox::jsonc::detail
