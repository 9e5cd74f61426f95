#pragma once
// Expected JSON texts that hold paths: a Windows path's backslashes must be
// escaped like the program's own writer escapes them.

#include <string>

#include "formats/json/json.h"

namespace tarvox::testing {

// `text` as a JSON string, quotes included.
inline std::string json_quoted(const std::string& text) {
  return json::write_compact(json::Value(text)).value();
}

}  // namespace tarvox::testing
