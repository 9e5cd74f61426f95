#pragma once
// The built-in model entry every Codex catalog entry starts from.

#include <string_view>

namespace tarvox {

// One JSON object, kept as text so it reads like the file Codex gets.
std::string_view codex_catalog_template();

}  // namespace tarvox
