#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvox {

// What detection found out about one client.
struct Compatibility {
  bool installed = false;
  std::optional<std::string> version;
  std::vector<std::string> warnings;
  std::optional<std::string> blocked;  // the message that forbids an import
};

}  // namespace tarvox
