#pragma once
// The fixed texts shown after an import and beside each client's status.

#include <string>
#include <string_view>
#include <vector>

#include "storage/client.h"

namespace tarvox {

// What the user does next so the client picks up the new configuration.
std::vector<std::string> next_steps(Client client);

// The client's name inside the not-found warning.
std::string_view display_name(Client client);

}  // namespace tarvox
