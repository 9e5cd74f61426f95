#pragma once
// Aligned columns for people reading a terminal, where Chinese characters take
// two columns each.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvox::shell::cli {

// Terminal columns of UTF-8 text: East Asian wide and full-width characters
// count two, everything else one.
std::size_t display_width(std::string_view text);

// Each column padded to its widest cell, two spaces between columns, no
// trailing spaces; one line per row.
std::string format_table(const std::vector<std::vector<std::string>>& rows);

}  // namespace tarvox::shell::cli
