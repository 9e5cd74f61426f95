#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/json/json.h"
#include "formats/json/json_object_builder.h"
#include "formats/json/json_scanner.h"

namespace tarvox::json {
namespace {

using detail::fail_at;
using detail::Failure;
using detail::ObjectBuilder;
using detail::Scanner;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

enum class Kind { array, object };

// An array or object whose closing bracket has not been read yet.
class OpenContainer {
 public:
  explicit OpenContainer(Kind kind) : is_object_(kind == Kind::object) {}

  bool is_object() const { return is_object_; }
  char closing() const { return is_object_ ? '}' : ']'; }
  void set_name(std::string name) { object_.set_name(std::move(name)); }

  void add(Value element) {
    if (is_object_) {
      object_.add(std::move(element));
    } else {
      array_.push_back(std::move(element));
    }
  }

  Value take() { return is_object_ ? object_.finish() : Value(std::move(array_)); }

 private:
  bool is_object_;
  ObjectBuilder object_;
  Value::array_t array_;
};

// Reads without recursion: open containers live on a stack of their own, so
// deep input costs heap, never call stack, and the depth limit is one check.
class Reader {
 public:
  explicit Reader(std::string_view text) : scanner_(text) {}

  Value read() {
    if (scanner_.consume_text(kByteOrderMark)) fail_at(0, "byte order mark not allowed");
    while (true) {
      std::optional<Value> complete = start_value();
      while (complete) {
        if (open_.empty()) {
          expect_end();
          return std::move(*complete);
        }
        complete = add_to_innermost(std::move(*complete));
      }
    }
  }

 private:
  // A scalar, or an empty container closed at once; nothing when a container
  // was opened and its content follows.
  std::optional<Value> start_value() {
    scanner_.skip_whitespace();
    const char c = scanner_.peek();
    if (c == '{') return open(Kind::object);
    if (c == '[') return open(Kind::array);
    if (c == '"') return Value(scanner_.read_string());
    if (c == 't' || c == 'f' || c == 'n') return scanner_.read_literal();
    if (c == '-' || (c >= '0' && c <= '9')) return scanner_.read_number();
    scanner_.fail("expected a value");
  }

  std::optional<Value> open(Kind kind) {
    if (open_.size() == kMaxDepth) scanner_.fail("nesting deeper than 128 levels");
    scanner_.advance();
    open_.emplace_back(kind);
    scanner_.skip_whitespace();
    if (scanner_.consume(open_.back().closing())) return close();
    if (open_.back().is_object()) read_member_name();
    return std::nullopt;
  }

  // The innermost container once the element closed it; nothing while more
  // elements follow.
  std::optional<Value> add_to_innermost(Value element) {
    OpenContainer& innermost = open_.back();
    innermost.add(std::move(element));
    scanner_.skip_whitespace();
    if (scanner_.consume(',')) {
      if (innermost.is_object()) read_member_name();
      return std::nullopt;
    }
    if (scanner_.consume(innermost.closing())) return close();
    scanner_.fail(innermost.is_object() ? "expected ',' or '}'" : "expected ',' or ']'");
  }

  void read_member_name() {
    scanner_.skip_whitespace();
    if (scanner_.peek() != '"') scanner_.fail("expected a member name");
    open_.back().set_name(scanner_.read_string());
    scanner_.skip_whitespace();
    if (!scanner_.consume(':')) scanner_.fail("expected ':'");
  }

  Value close() {
    Value closed = open_.back().take();
    open_.pop_back();
    return closed;
  }

  void expect_end() {
    scanner_.skip_whitespace();
    if (!scanner_.at_end()) scanner_.fail("unexpected data after the value");
  }

  Scanner scanner_;
  std::vector<OpenContainer> open_;
};

ParseError error_at(std::string_view text, const Failure& failure) {
  const std::string_view before = text.substr(0, failure.offset);
  const std::size_t line_start = before.rfind('\n') + 1;  // npos + 1 wraps to 0
  return ParseError{
      .line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')),
      .column = failure.offset - line_start + 1,
      .description = failure.description,
  };
}

}  // namespace

std::string ParseError::message() const {
  return description + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

tl::expected<Value, ParseError> parse(std::string_view text) {
  try {
    return Reader(text).read();
  } catch (const Failure& failure) {
    return tl::unexpected(error_at(text, failure));
  }
}

}  // namespace tarvox::json
