#pragma once
// Reads the answer stream of the connection test as it arrives: the model the
// station answers as, the first text, or the sign that it is not the client's
// protocol or that the station reported an error in it.

#include <optional>
#include <string>
#include <string_view>

#include "station/connection_probe.h"
#include "station/event_stream.h"
#include "station/probe_verdict.h"

namespace tarvox::station {

class ProbeStream {
 public:
  explicit ProbeStream(Protocol protocol) : protocol_(protocol) {}

  // False once the stream has told enough: text, an error, or not this protocol.
  bool feed(std::string_view piece);

  bool has_text() const { return has_text_; }
  bool foreign() const { return foreign_; }
  const std::optional<StationRefusal>& refusal() const { return refusal_; }
  const std::optional<std::string>& model() const { return model_; }

 private:
  // False once enough is known.
  bool take(const StreamEvent& event);
  bool take_messages(const std::string& type, const json::Value& data);
  bool take_responses(const std::string& type, const json::Value& data);

  Protocol protocol_;
  EventStreamDecoder decoder_;
  bool has_text_ = false;
  bool foreign_ = false;
  std::optional<StationRefusal> refusal_;
  std::optional<std::string> model_;
};

}  // namespace tarvox::station
