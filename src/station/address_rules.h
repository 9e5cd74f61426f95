#pragma once
// The checks of the two inputs a user types before anything is sent to a
// station: the API key and the station's base address. Pure functions.

#include <string>
#include <string_view>

#include "util/result.h"

namespace tarvox::station {

// The key without surrounding white space, or the message asking for the
// whole key: 1 to 4,096 UTF-8 bytes, no white space or control character.
Result<std::string> check_api_key(std::string_view key);

// The canonical base address: https (or http to this machine), no account,
// query or fragment, no endpoint path, no trailing "/" or "/v1". Consumers
// append "/v1/..." to it directly.
Result<std::string> normalize_base_url(std::string_view address);

// An address as a client has it written, checked by the same rules but kept
// as it is (path included, "/v1" too) apart from trailing "/": what the
// client appends its endpoint path to.
Result<std::string> check_client_base_url(std::string_view address);

}  // namespace tarvox::station
