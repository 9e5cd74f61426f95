#pragma once
// The connection test: one short streamed request in the protocol the client
// itself speaks, read until the first text, to learn whether station, key and
// model work together.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "util/result.h"

namespace tarvox::station {

enum class Protocol {
  AnthropicMessages,  // the Claude entry points: POST {base}/v1/messages
  OpenAiResponses,    // Codex: POST {base}/responses, the base as config.toml has it
};

// How the client presents the key: Claude Code sends ANTHROPIC_AUTH_TOKEN as a
// bearer token and ANTHROPIC_API_KEY as x-api-key; the others a bearer token.
enum class KeyHeader { Bearer, XApiKey };

// Holds the API key: never printed, logged or put in a message.
struct ProbeTarget {
  Protocol protocol = Protocol::AnthropicMessages;
  std::string base_url;  // checked by check_client_base_url
  std::string api_key;
  KeyHeader key_header = KeyHeader::Bearer;
  std::string model;
};

struct ProbeRecord {
  Protocol protocol = Protocol::AnthropicMessages;
  std::string model_asked;
  std::optional<std::string> model_answered;  // when the stream names one
  std::chrono::milliseconds first_byte{0};
  std::chrono::milliseconds first_text{0};
};

inline constexpr std::chrono::milliseconds kProbeTimeLimit{30'000};
inline constexpr std::size_t MAX_PROBE_BYTES = 1'048'576;

// "anthropic-messages" or "openai-responses".
std::string_view protocol_id(Protocol protocol);

// Sends the request under the catalog request's transport rules (proxy from
// `os`'s environment); a failure is one message naming the cause, the key
// masked in anything quoted from the station. `time_limit` exists for tests.
Result<ProbeRecord> probe_connection(const ProbeTarget& target, platform::Platform& os,
                                     std::chrono::milliseconds time_limit = kProbeTimeLimit);

}  // namespace tarvox::station
