/*
 * Renders the errors shared by both text patchers and works out where in a file they occurred.
 * check_utf8 passes the first ill-formed byte to parse_failure_at, which turns an offset into a
 * line and column. PatchError::message then picks the wording for whichever failure the error
 * holds.
 */
#include "formats/patch_error.h"

#include <utility>

#include "util/utf8.h"

namespace tarvox::patch {
namespace {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// In UTF-8 each byte after the first of a sequence has the form 10xxxxxx, so the top two bits
// alone identify it.
bool is_continuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

}  // namespace

std::string display_key_path(const KeyPath& path) {
  if (path.empty()) return "<root>";
  std::string shown;
  for (const std::string& key : path) {
    if (!shown.empty()) shown += '.';
    shown += key;
  }
  return shown;
}

std::string PatchError::message() const {
  return std::visit(
      Overloaded{
          [](const ParseFailure& e) {
            return "无法解析 " + e.file_path + "（第 " + std::to_string(e.line) + " 行第 " +
                   std::to_string(e.column) + " 列）: " + e.detail;
          },
          [](const WrongType& e) {
            return e.file_path + " 里的 " + display_key_path(e.key) + " 不是" + e.type_word +
                   "，为避免覆盖你的配置，没有写入";
          },
          [](const WriteFailure& e) { return "IO 错误: " + e.file_path + ": " + e.detail; },
      },
      kind);
}

ParseFailure parse_failure_at(std::string file_path, std::string_view text,
                              std::size_t byte_offset, std::string detail) {
  // An offset past the end reports the position just after the last character and keeps the loop
  // inside the text.
  if (byte_offset > text.size()) byte_offset = text.size();
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < byte_offset; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      ++line;
      column = 1;
    } else if (!is_continuation(byte)) {
      ++column;
    }
  }
  return ParseFailure{std::move(file_path), line, column, std::move(detail)};
}

std::optional<PatchError> check_utf8(const std::string& file_path, std::string_view text) {
  const std::optional<std::size_t> bad = utf8::first_invalid(text);
  if (!bad) return std::nullopt;
  return PatchError{parse_failure_at(file_path, text, *bad, "不是 UTF-8 文本")};
}

}  // namespace tarvox::patch
