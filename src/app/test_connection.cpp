#include "app/test_connection.h"

#include <string>
#include <utility>

#include "adapters/codex_config.h"
#include "adapters/configured_station.h"
#include "app/validate_selection.h"
#include "detect/guidance.h"
#include "station/address_rules.h"
#include "station/connection_probe.h"

namespace tarvox::app {
namespace {

bool speaks_responses(Client client) {
  return client == Client::Codex || client == Client::CodexDesktop;
}

station::Protocol protocol_of(Client client) {
  return speaks_responses(client) ? station::Protocol::OpenAiResponses
                                  : station::Protocol::AnthropicMessages;
}

// The missing piece of a client's configuration, named for the person.
Status complete(const ConfiguredStation& station, Client client) {
  const std::string name(display_name(client));
  if (station.base_url.empty()) return fail(name + " 当前没有指向中转站，请先导入配置。");
  if (station.api_key.empty()) return fail(name + " 的配置中没有 API 密钥，请重新导入配置。");
  if (station.model.empty()) return fail(name + " 的配置中没有默认模型，请重新导入配置。");
  return {};
}

Result<station::ProbeTarget> configured_target(AppState& state, Client client) {
  auto station = read_configured_station(state.os(), state.locations(), client);
  if (!station) return fail(station.error());
  if (auto whole = complete(*station, client); !whole) return fail(whole.error());
  auto base_url = station::check_client_base_url(station->base_url);
  if (!base_url) return fail(base_url.error());
  station::ProbeTarget target;
  target.protocol = protocol_of(client);
  target.base_url = std::move(*base_url);
  target.api_key = std::move(station->api_key);
  target.key_header =
      station->key_as_x_api_key ? station::KeyHeader::XApiKey : station::KeyHeader::Bearer;
  target.model = std::move(station->model);
  return target;
}

// The base the client would be given by an import: Codex's own, the Claude
// entry points the address itself.
Result<std::pair<station::ProbeTarget, Client>> discovery_target(AppState& state,
                                                                 const ConnectionTestInput& input) {
  auto plan = plan_from_slot(state, SelectionInput{input.discovery_id, {input.model}, input.model});
  if (!plan) return fail(plan.error());
  station::ProbeTarget target;
  target.protocol = protocol_of(plan->client);
  target.base_url = speaks_responses(plan->client) ? codex_base_url(*plan) : plan->base_url;
  target.api_key = std::move(plan->api_key);
  target.model = std::move(plan->default_model);
  return std::pair{std::move(target), plan->client};
}

ConnectionTestResult result_of(const station::ProbeRecord& record, Client client,
                               std::string base_url) {
  ConnectionTestResult result;
  result.client = client;
  result.base_url = std::move(base_url);
  result.protocol = station::protocol_id(record.protocol);
  result.model_asked = record.model_asked;
  result.model_answered = record.model_answered;
  result.first_byte_ms = record.first_byte.count();
  result.first_text_ms = record.first_text.count();
  return result;
}

}  // namespace

Reply test_connection(AppState& state, const ConnectionTestInput& input) {
  // Declared first, so the gate is released last, on every path.
  auto busy = state.acquire_busy();
  if (!busy) return fail(busy.error());

  Client client = input.client.value_or(Client::Claude);
  station::ProbeTarget target;
  if (input.client) {
    auto configured = configured_target(state, *input.client);
    if (!configured) return fail(configured.error());
    target = std::move(*configured);
  } else {
    auto found = discovery_target(state, input);
    if (!found) return fail(found.error());
    std::tie(target, client) = std::move(*found);
  }
  auto record = station::probe_connection(target, state.os());
  if (!record) return fail(record.error());
  return to_json(result_of(*record, client, target.base_url));
}

}  // namespace tarvox::app
