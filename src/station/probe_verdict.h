#pragma once
// What the connection test says when the station does not answer with text:
// one message per cause, in the terms of the cause. Anything quoted from the
// station is short and has the key masked.

#include <string>
#include <string_view>

#include "formats/json/json.h"
#include "station/connection_probe.h"

namespace tarvox::station {

inline constexpr const char* kStreamCutOff = "中转站的回答中途中断，请稍后重试。";
inline constexpr const char* kNoText = "中转站的回答中没有文字，请确认所选模型可以使用后重试。";
// Characters of a station's own text shown at most.
inline constexpr std::size_t kExcerptCharacters = 160;

// A refusal as the station gave it: an HTTP status outside 2xx with its
// body's start, or an error event inside a stream (status 0).
struct StationRefusal {
  long status = 0;
  std::string type;     // the error's "type", when it gives one
  std::string code;     // the error's "code", when it gives one
  std::string message;  // its "message", else the body's text
};

// The error object of either protocol's answer body or error event:
// {"error": {...}}, {"type": "error", "error": {...}} or the object itself.
StationRefusal refusal_of(long status, std::string_view body);
StationRefusal refusal_of_event(const json::Value& data);

// The one message for a refusal; `model` is the model asked for.
std::string refusal_message(const StationRefusal& refusal, Protocol protocol,
                            std::string_view model, std::string_view api_key);

// The station answered, but not in the client's protocol.
std::string protocol_missing_message(Protocol protocol);

// `text` made fit to quote: the key masked, white space runs as one space,
// at most kExcerptCharacters characters.
std::string excerpt_of(std::string_view text, std::string_view api_key);

}  // namespace tarvox::station
