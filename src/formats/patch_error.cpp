#include "formats/patch_error.h"

#include <utility>

namespace tarvox::patch {
namespace {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

bool is_continuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

// Length of the well-formed sequence starting at `at` (RFC 3629 table 3-7),
// or 0 when it is ill-formed.
std::size_t sequence_length(std::string_view text, std::size_t at) {
  const auto byte_at = [&](std::size_t i) -> unsigned {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0x100U;
  };
  const unsigned lead = byte_at(0);
  if (lead < 0x80U) return 1;
  unsigned low = 0x80U;
  unsigned high = 0xBFU;
  std::size_t length = 0;
  if (lead >= 0xC2U && lead <= 0xDFU) {
    length = 2;
  } else if (lead >= 0xE0U && lead <= 0xEFU) {
    length = 3;
    if (lead == 0xE0U) low = 0xA0U;
    if (lead == 0xEDU) high = 0x9FU;
  } else if (lead >= 0xF0U && lead <= 0xF4U) {
    length = 4;
    if (lead == 0xF0U) low = 0x90U;
    if (lead == 0xF4U) high = 0x8FU;
  } else {
    return 0;
  }
  const unsigned second = byte_at(1);
  if (second < low || second > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    const unsigned next = byte_at(i);
    if (next > 0xFFU || !is_continuation(static_cast<unsigned char>(next))) return 0;
  }
  return length;
}

}  // namespace

std::optional<std::size_t> first_invalid_utf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (static_cast<unsigned char>(text[at]) < 0x80U) {
      ++at;
      continue;
    }
    const std::size_t length = sequence_length(text, at);
    if (length == 0) return at;
    at += length;
  }
  return std::nullopt;
}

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
  const std::optional<std::size_t> bad = first_invalid_utf8(text);
  if (!bad) return std::nullopt;
  return PatchError{parse_failure_at(file_path, text, *bad, "不是 UTF-8 文本")};
}

}  // namespace tarvox::patch
