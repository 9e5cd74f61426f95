#pragma once
// What a client is configured with now, read back from its own files as the
// client reads them: the station's base address, the key and how it is sent,
// and the default model. Reads only.

#include <string>

#include "platform/platform.h"
#include "storage/client.h"
#include "storage/locations.h"
#include "util/result.h"

namespace tarvox {

// Holds the API key: never printed, logged or put in a message. A member is
// empty when the files do not give it.
struct ConfiguredStation {
  std::string base_url;  // as written, the client's endpoint path not yet appended
  std::string api_key;
  bool key_as_x_api_key = false;  // Claude Code's ANTHROPIC_API_KEY
  std::string model;
};

// A failure only when a file cannot be read or does not parse.
Result<ConfiguredStation> read_configured_station(platform::Platform& os,
                                                  const ConfigLocations& locations, Client client);

}  // namespace tarvox
