#include "station/connection_probe.h"

#include <utility>

#include "net/http_get.h"
#include "station/probe_request.h"
#include "station/probe_stream.h"
#include "station/transport_messages.h"

namespace tarvox::station {
namespace {

using Clock = std::chrono::steady_clock;

// Read of a refusal's body: enough for its error object, never more.
constexpr std::size_t kRefusalBytes = 4096;

std::string_view scheme_of(std::string_view url) { return url.substr(0, url.find(':')); }

bool is_event_stream(std::string_view content_type) {
  constexpr std::string_view kType = "text/event-stream";
  if (content_type.size() < kType.size()) return false;
  for (std::size_t i = 0; i < kType.size(); ++i) {
    const char c = content_type[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kType[i]) return false;
  }
  return content_type.size() == kType.size() || content_type[kType.size()] == ';' ||
         content_type[kType.size()] == ' ';
}

// What a 2xx answer that was read tells.
Result<ProbeRecord> verdict(const ProbeTarget& target, const net::HttpStreamResponse& response,
                            const ProbeStream& stream) {
  if (!is_event_stream(response.content_type) || stream.foreign()) {
    return fail(protocol_missing_message(target.protocol));
  }
  if (stream.refusal()) {
    return fail(refusal_message(*stream.refusal(), target.protocol, target.model, target.api_key));
  }
  if (!stream.has_text()) return fail(kNoText);
  ProbeRecord record;
  record.protocol = target.protocol;
  record.model_asked = target.model;
  record.model_answered = stream.model();
  record.first_byte = response.first_byte;
  return record;
}

}  // namespace

std::string_view protocol_id(Protocol protocol) {
  return protocol == Protocol::AnthropicMessages ? "anthropic-messages" : "openai-responses";
}

Result<ProbeRecord> probe_connection(const ProbeTarget& target, platform::Platform& os,
                                     std::chrono::milliseconds time_limit) {
  auto body = probe_body(target);
  if (!body) return fail(*transport_message(net::HttpGetFailure::Setup));
  net::HttpPostRequest request;
  request.transport.url = probe_url(target);
  request.transport.headers = probe_headers(target);
  request.transport.proxy = net::proxy_from_environment(os, scheme_of(target.base_url));
  request.transport.time_limit = time_limit;
  request.transport.max_body_bytes = MAX_PROBE_BYTES;
  request.body = std::move(*body);

  ProbeStream stream(target.protocol);
  const Clock::time_point started = Clock::now();
  std::optional<Clock::time_point> first_text;
  const net::StreamReader read = [&](std::string_view piece) {
    const bool more = stream.feed(piece);
    if (stream.has_text() && !first_text) first_text = Clock::now();
    return more;
  };
  auto response = net::http_post_stream(request, read, kRefusalBytes);
  if (!response) {
    if (auto message = transport_message(response.error().failure)) return fail(*message);
    return fail(response.error().failure == net::HttpGetFailure::BodyRead ? kStreamCutOff
                                                                          : kNoText);
  }
  if (response->status < 200 || response->status > 299) {
    return fail(refusal_message(refusal_of(response->status, response->refusal_body),
                                target.protocol, target.model, target.api_key));
  }
  auto record = verdict(target, *response, stream);
  if (record && first_text) {
    record->first_text = std::chrono::duration_cast<std::chrono::milliseconds>(*first_text - started);
  }
  return record;
}

}  // namespace tarvox::station
