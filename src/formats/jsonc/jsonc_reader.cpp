/*
 * Builds a tree of nodes with byte spans from the scanner's tokens, and converts such a tree to a
 * plain JSON value. The reader alternates between starting a value and handing each finished node
 * to the innermost open container, until the root itself is finished. Faults from the scanner and
 * the reader travel as Failure exceptions with a byte offset; parse_tree catches them and turns
 * the offset into a line and column.
 */
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formats/jsonc/jsonc.h"
#include "formats/jsonc/jsonc_scanner.h"

namespace tarvox::jsonc {
namespace {

using detail::Failure;
using detail::Scanner;
using detail::Token;
using detail::TokenKind;

Node scalar_node(Token token) {
  // Null is the starting kind, so a null token needs no test of its own; callers pass scalar
  // tokens only.
  NodeKind kind = NodeKind::null;
  if (token.kind == TokenKind::string) kind = NodeKind::string;
  if (token.kind == TokenKind::number) kind = NodeKind::number;
  if (token.kind == TokenKind::boolean) kind = NodeKind::boolean;
  return Node{.kind = kind, .offset = token.offset, .length = token.length, .children = {},
              .value = std::move(token.value), .trailing_comma = std::nullopt};
}

bool is_scalar(TokenKind kind) {
  return kind == TokenKind::string || kind == TokenKind::number || kind == TokenKind::boolean ||
         kind == TokenKind::null;
}

// Builds without recursion: open containers live on a stack of their own, so
// deep input costs heap, never call stack, and the depth limit is one check.
class TreeReader {
 public:
  explicit TreeReader(std::string_view text) : scanner_(text) {}

  Node read() {
    while (true) {
      std::optional<Node> complete = start_value();
      // A finished element may finish its container too, which then becomes an element one level
      // up. For [[1]], the outer loop opens both arrays and reads 1; this loop then closes the
      // inner array, closes the outer one, and finds the stack empty.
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
  std::optional<Node> start_value() {
    Token token = scanner_.take();
    if (token.kind == TokenKind::open_brace) return open(NodeKind::object, token);
    if (token.kind == TokenKind::open_bracket) return open(NodeKind::array, token);
    if (is_scalar(token.kind)) return scalar_node(std::move(token));
    scanner_.fail(token, "expected a value");
  }

  std::optional<Node> open(NodeKind kind, const Token& opening) {
    // Tested before the push, so kMaxDepth containers may be open at once and the next opening
    // bracket fails, even for an empty container.
    if (open_.size() == json::kMaxDepth) scanner_.fail(opening, "nesting deeper than 128 levels");
    open_.push_back(Node{.kind = kind, .offset = opening.offset, .length = 0, .children = {},
                         .value = {}, .trailing_comma = std::nullopt});
    // The push must come first, since closing_kind looks at the top of the stack. Peeking leaves
    // any other token for the next read.
    if (scanner_.peek().kind == closing_kind()) return close(scanner_.take());
    if (kind == NodeKind::object) read_member_name();
    return std::nullopt;
  }

  // The innermost container once the element closed it; nothing while more
  // elements follow.
  std::optional<Node> add_to_innermost(Node element) {
    Node& innermost = open_.back();
    if (innermost.kind == NodeKind::object) {
      Node& property = innermost.children.back();
      // The span must be measured before the element is moved away. For "a": 10 with the name at
      // offset 2, the value ends at 9, so the property's length is 7.
      property.length = element.end() - property.offset;
      property.children.push_back(std::move(element));
    } else {
      innermost.children.push_back(std::move(element));
    }
    const Token token = scanner_.take();
    if (token.kind == TokenKind::comma) {
      // A closing bracket right after the comma makes it a trailing one. A second comma does not
      // match, and fails in the next read as a missing name or value.
      if (scanner_.peek().kind == closing_kind()) {
        innermost.trailing_comma = token.offset;
        return close(scanner_.take());
      }
      if (innermost.kind == NodeKind::object) read_member_name();
      return std::nullopt;
    }
    if (token.kind == closing_kind()) return close(token);
    scanner_.fail(token, innermost.kind == NodeKind::object ? "expected ',' or '}'"
                                                            : "expected ',' or ']'");
  }

  // Leaves the property with its name alone and length 0; add_to_innermost supplies the value and
  // the length once the value is finished.
  void read_member_name() {
    Token name = scanner_.take();
    if (name.kind != TokenKind::string) scanner_.fail(name, "expected a member name");
    const std::size_t offset = name.offset;
    std::vector<Node> children;
    children.push_back(scalar_node(std::move(name)));
    open_.back().children.push_back(Node{.kind = NodeKind::property, .offset = offset, .length = 0,
                                         .children = std::move(children), .value = {},
                                         .trailing_comma = std::nullopt});
    const Token colon = scanner_.take();
    if (colon.kind != TokenKind::colon) scanner_.fail(colon, "expected ':'");
  }

  TokenKind closing_kind() const {
    return open_.back().kind == NodeKind::object ? TokenKind::close_brace : TokenKind::close_bracket;
  }

  // Pops the container before returning it, so read sees an empty stack exactly when the root has
  // closed. Its length includes both brackets: opened at 4 and closed at 6 gives 3.
  Node close(const Token& closing) {
    Node closed = std::move(open_.back());
    open_.pop_back();
    closed.length = closing.offset + closing.length - closed.offset;
    return closed;
  }

  void expect_end() {
    const Token token = scanner_.take();
    if (token.kind != TokenKind::end) scanner_.fail(token, "unexpected data after the value");
  }

  Scanner scanner_;
  std::vector<Node> open_;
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

// Members are appended to the object's vector directly and duplicates found
// through a hash index: ordered_map's own inserts scan every member.
json::Value object_value(const Node& object) {
  json::Value result = json::Value::object();
  auto& members = result.get_ref<json::Value::object_t&>();
  // The keys view the names held by the tree's nodes, which stay put; views into `members` could
  // dangle when the vector grows.
  std::unordered_map<std::string_view, std::size_t> position_of;
  for (const Node& property : object.children) {
    const std::string& name = property_name(property);
    json::Value value = to_value(property.children[1]);
    // The size before appending is the new member's index. Names a, b, a with values 1, 2, 3 give
    // a index 0 and b index 1; the second a finds 0 and overwrites, leaving a = 3, b = 2.
    const auto [found, inserted] = position_of.try_emplace(name, members.size());
    if (inserted) {
      members.emplace_back(name, std::move(value));
    } else {
      (members.begin() + static_cast<std::ptrdiff_t>(found->second))->second = std::move(value);
    }
  }
  return result;
}

}  // namespace

tl::expected<Node, ParseError> parse_tree(std::string_view text) {
  try {
    return TreeReader(text).read();
  } catch (const Failure& failure) {
    return tl::unexpected(error_at(text, failure));
  }
}

const std::string& property_name(const Node& property) {
  // The reference points into the node, so it lasts no longer than the node does.
  return property.children.front().value.get_ref<const std::string&>();
}

// Recursion is bounded: the reader builds no tree deeper than json::kMaxDepth.
json::Value to_value(const Node& node) {
  switch (node.kind) {
    case NodeKind::object: return object_value(node);
    case NodeKind::array: {
      json::Value result = json::Value::array();
      for (const Node& element : node.children) result.push_back(to_value(element));
      return result;
    }
    case NodeKind::property: return to_value(node.children[1]);
    default: return node.value;
  }
}

}  // namespace tarvox::jsonc
