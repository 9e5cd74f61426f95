#include "app/discover_models.h"

#include "station/address_rules.h"
#include "station/catalog_request.h"

namespace tarvox::app {
namespace {

DiscoveryRecord record_of(station::Catalog catalog, std::string api_key, std::string base_url,
                          Client client, platform::Platform& os) {
  DiscoveryRecord record;
  record.id = new_discovery_id(os);
  record.api_key = std::move(api_key);
  record.base_url = std::move(base_url);
  record.models = std::move(catalog.models);
  record.catalog = std::move(catalog.document);
  record.client = client;
  record.created = os.monotonic_now();
  return record;
}

DiscoveryResult result_of(const DiscoveryRecord& record) {
  DiscoveryResult result;
  result.discovery_id = record.id;
  result.client = record.client;
  result.base_url = record.base_url;
  result.models = record.models;
  return result;
}

}  // namespace

Reply discover_models(AppState& state, const DiscoveryInput& input) {
  // Declared first, so the gate is released last, on every path.
  auto busy = state.acquire_busy();
  if (!busy) return fail(busy.error());
  // A newer fetch always discards the older discovery, even when it fails.
  if (auto emptied = state.empty_slot(); !emptied) return fail(emptied.error());

  auto api_key = station::check_api_key(input.api_key);
  if (!api_key) return fail(api_key.error());
  auto base_url = station::normalize_base_url(input.base_url);
  if (!base_url) return fail(base_url.error());
  auto catalog = station::fetch_catalog(*base_url, *api_key, input.client, state.os());
  if (!catalog) return fail(catalog.error());

  DiscoveryRecord record = record_of(std::move(*catalog), std::move(*api_key), std::move(*base_url),
                                     input.client, state.os());
  json::Value result = to_json(result_of(record));
  auto stored = state.with_slot([&record](DiscoverySlot& slot) { slot = std::move(record); });
  if (!stored) return fail(stored.error());
  return result;
}

}  // namespace tarvox::app
