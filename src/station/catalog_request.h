#pragma once
// The one network operation: ask a station which models a key may use.

#include <chrono>
#include <cstddef>
#include <string_view>
#include <vector>

#include "formats/json/json.h"
#include "platform/platform.h"
#include "station/model_entry.h"
#include "storage/client.h"
#include "util/result.h"

namespace tarvox::station {

inline constexpr std::size_t MAX_CATALOG_BYTES = 2'097'152;
inline constexpr std::chrono::milliseconds kCatalogTimeLimit{15'000};

struct Catalog {
  json::Value document;            // the whole response body, members in response order
  std::vector<ModelEntry> models;  // never empty
};

// GET {base_url}/v1/models (with "?client_version=0.130.0" for the Codex
// clients), authorised by the key. `base_url` is normalised and `api_key`
// checked (see address_rules.h). The proxy comes from `os`'s environment.
// `time_limit` exists for tests; the program always uses kCatalogTimeLimit.
Result<Catalog> fetch_catalog(std::string_view base_url, std::string_view api_key, Client client,
                              platform::Platform& os,
                              std::chrono::milliseconds time_limit = kCatalogTimeLimit);

}  // namespace tarvox::station
