#include "shell/cli/text_table.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tarvox::shell::cli {
namespace {

// The wide ranges of Unicode's East Asian Width property, coarsely: enough for
// the Chinese texts and the CJK punctuation this program prints.
constexpr std::array<std::pair<char32_t, char32_t>, 9> kWide = {{
    {0x1100, 0x115F},
    {0x2E80, 0x303E},
    {0x3041, 0x33FF},
    {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},
    {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},
    {0xFE30, 0xFE4F},
    {0xFF00, 0xFF60},
}};

bool is_wide(char32_t code_point) {
  if (code_point >= 0xFFE0 && code_point <= 0xFFE6) return true;
  if (code_point >= 0x20000 && code_point <= 0x3FFFD) return true;
  return std::any_of(kWide.begin(), kWide.end(), [code_point](const auto& range) {
    return code_point >= range.first && code_point <= range.second;
  });
}

// The code point starting at `at`; ill-formed bytes count as one narrow character.
char32_t decode_at(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  std::size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t code_point = extra == 3 ? lead & 0x07U : extra == 2 ? lead & 0x0FU : lead & 0x1FU;
  if (extra == 0) return lead;
  for (; extra > 0 && at < text.size(); --extra) {
    code_point = (code_point << 6) | (static_cast<unsigned char>(text[at++]) & 0x3FU);
  }
  return code_point;
}

}  // namespace

std::size_t display_width(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t at = 0; at < text.size();) width += is_wide(decode_at(text, at)) ? 2 : 1;
  return width;
}

std::string format_table(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()));
    for (std::size_t column = 0; column < row.size(); ++column) {
      widths[column] = std::max(widths[column], display_width(row[column]));
    }
  }
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t column = 0; column < row.size(); ++column) {
      if (column > 0) line += "  ";
      line += row[column];
      if (column + 1 < row.size()) line.append(widths[column] - display_width(row[column]), ' ');
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace tarvox::shell::cli
