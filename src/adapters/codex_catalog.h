#pragma once
// The Codex model catalog file (tarvox-models.json): one entry per selected
// model, built on a built-in template and overlaid with what the station
// published for that model.

#include <string>
#include <vector>

#include "formats/json/json.h"
#include "util/result.h"

namespace tarvox {

// `station_catalog` is the whole parsed body of the station's model list.
// The text is pretty JSON (two-space indent, line feeds, no final newline).
Result<std::string> build_codex_catalog(const std::vector<std::string>& selected_models,
                                        const json::Value& station_catalog);

}  // namespace tarvox
