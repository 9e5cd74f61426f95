#pragma once

#include <string>

namespace tarvox {

// One model a key may use: its id, and the name shown for it (the id when the
// catalog gives none).
struct ModelEntry {
  std::string id;
  std::string name;

  bool operator==(const ModelEntry&) const = default;
};

}  // namespace tarvox
