#pragma once
// What a finished import reports to the page. Never holds the API key.

#include <string>
#include <vector>

#include "storage/client.h"

namespace tarvox {

struct ImportResult {
  Client client = Client::Claude;
  std::string model;
  std::vector<std::string> selected_models;
  std::string base_url;
  bool changed = false;  // false: every planned text equalled the file, nothing written
  std::string config_path;
  std::vector<std::string> next_steps;
  std::vector<std::string> warnings;
};

}  // namespace tarvox
