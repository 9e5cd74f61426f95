#pragma once
// The validated input of one import, as every client planner receives it.

#include <optional>
#include <string>
#include <vector>

#include "storage/client.h"

namespace tarvox {

// Holds the API key: never printed, logged or put in a message.
struct ImportPlan {
  std::string api_key;
  std::string base_url;  // normalised, without any endpoint path
  std::string default_model;
  std::vector<std::string> selected_models;  // request order, no repeats
  std::optional<std::string> catalog;        // Codex clients only: the catalog file's text
  Client client = Client::Claude;
};

}  // namespace tarvox
