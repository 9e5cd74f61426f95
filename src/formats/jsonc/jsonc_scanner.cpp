#include "formats/jsonc/jsonc_scanner.h"

#include <string>
#include <utility>

#include "util/utf8.h"

namespace tarvox::jsonc::detail {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_line_break(char c) { return c == '\n' || c == '\r'; }

// Scalars are decoded by the strict reader, so strings and numbers follow
// exactly the same rules (escapes, surrogates, UTF-8, number range) in both
// readers. The token holds no raw line feed before its first fault, so the
// strict reader's column is the offset inside the token.
json::Value decode_scalar(std::string_view token, std::size_t token_offset) {
  auto decoded = json::parse(token);
  if (!decoded) fail_at(token_offset + decoded.error().column - 1, decoded.error().description);
  return std::move(*decoded);
}

}  // namespace

void fail_at(std::size_t offset, std::string description) {
  throw Failure{offset, std::move(description)};
}

void Scanner::fail(const Token& token, const char* description) const {
  fail_at(token.offset, token.kind == TokenKind::end ? "unexpected end of input" : description);
}

const Token& Scanner::peek() {
  if (!has_peeked_) {
    peeked_ = scan();
    has_peeked_ = true;
  }
  return peeked_;
}

Token Scanner::take() {
  peek();
  has_peeked_ = false;
  return std::move(peeked_);
}

Token Scanner::scan() {
  skip_whitespace_and_comments();
  if (pos_ == text_.size()) return Token{.kind = TokenKind::end, .offset = pos_, .length = 0, .value = {}};
  switch (text_[pos_]) {
    case '{': return punctuation(TokenKind::open_brace);
    case '}': return punctuation(TokenKind::close_brace);
    case '[': return punctuation(TokenKind::open_bracket);
    case ']': return punctuation(TokenKind::close_bracket);
    case ':': return punctuation(TokenKind::colon);
    case ',': return punctuation(TokenKind::comma);
    case '"': return string_token();
    case 't':
    case 'f':
    case 'n': return literal_token();
    default: break;
  }
  if (text_[pos_] == '-' || is_digit(text_[pos_])) return number_token();
  fail_at(pos_, "unexpected character");
}

void Scanner::skip_whitespace_and_comments() {
  while (pos_ < text_.size()) {
    if (is_whitespace(text_[pos_])) {
      ++pos_;
    } else if (text_.substr(pos_).starts_with("//")) {
      skip_line_comment();
    } else if (text_.substr(pos_).starts_with("/*")) {
      skip_block_comment();
    } else {
      return;
    }
  }
}

void Scanner::skip_line_comment() {
  const std::size_t start = pos_;
  while (pos_ < text_.size() && !is_line_break(text_[pos_])) ++pos_;
  if (!utf8::is_valid(text_.substr(start, pos_ - start))) fail_at(start, "invalid UTF-8 in comment");
}

void Scanner::skip_block_comment() {
  const std::size_t start = pos_;
  const std::size_t close = text_.find("*/", start + 2);
  if (close == std::string_view::npos) fail_at(start, "unterminated comment");
  pos_ = close + 2;
  if (!utf8::is_valid(text_.substr(start, pos_ - start))) fail_at(start, "invalid UTF-8 in comment");
}

Token Scanner::punctuation(TokenKind kind) {
  return Token{.kind = kind, .offset = pos_++, .length = 1, .value = {}};
}

// Finds where the string ends (its closing quote, or the first raw control
// character, which the strict reader then refuses) and lets the strict reader
// check and decode it.
Token Scanner::string_token() {
  const std::size_t start = pos_++;
  while (pos_ < text_.size()) {
    const auto c = static_cast<unsigned char>(text_[pos_]);
    ++pos_;
    if (c == '"' || c < 0x20) break;
    if (c == '\\' && pos_ < text_.size()) ++pos_;
  }
  const std::string_view token = text_.substr(start, pos_ - start);
  return Token{.kind = TokenKind::string, .offset = start, .length = token.size(),
               .value = decode_scalar(token, start)};
}

// The grammar is checked here so that a fault is reported where it stands in
// the whole text; the strict reader then converts the token.
Token Scanner::number_token() {
  const std::size_t start = pos_;
  if (text_[pos_] == '-') ++pos_;
  if (pos_ < text_.size() && text_[pos_] == '0') {
    ++pos_;
    if (pos_ < text_.size() && is_digit(text_[pos_])) fail_at(pos_, "leading zero in number");
  } else {
    scan_digits();
  }
  if (pos_ < text_.size() && text_[pos_] == '.') {
    ++pos_;
    scan_digits();
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    scan_digits();
  }
  const std::string_view token = text_.substr(start, pos_ - start);
  return Token{.kind = TokenKind::number, .offset = start, .length = token.size(),
               .value = decode_scalar(token, start)};
}

void Scanner::scan_digits() {
  if (pos_ == text_.size()) fail_at(pos_, "unexpected end of input");
  if (!is_digit(text_[pos_])) fail_at(pos_, "invalid number");
  while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
}

Token Scanner::literal_token() {
  const std::size_t start = pos_;
  const std::string_view rest = text_.substr(pos_);
  Token token{.kind = TokenKind::null, .offset = start, .length = 0, .value = nullptr};
  if (rest.starts_with("true")) {
    token = Token{.kind = TokenKind::boolean, .offset = start, .length = 4, .value = true};
  } else if (rest.starts_with("false")) {
    token = Token{.kind = TokenKind::boolean, .offset = start, .length = 5, .value = false};
  } else if (rest.starts_with("null")) {
    token.length = 4;
  } else {
    fail_at(start, "invalid literal");
  }
  pos_ += token.length;
  return token;
}

}  // namespace tarvox::jsonc::detail
