#include "station/probe_stream.h"

namespace tarvox::station {
namespace {

const json::Value* member(const json::Value& object, const char* name) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

// The member's string, "" when it is absent or not a string.
std::string text_of(const json::Value* value) {
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

std::optional<std::string> model_in(const json::Value* object) {
  if (object == nullptr) return std::nullopt;
  std::string model = text_of(member(*object, "model"));
  if (model.empty()) return std::nullopt;
  return model;
}

}  // namespace

bool ProbeStream::feed(std::string_view piece) {
  for (const StreamEvent& event : decoder_.feed(piece)) {
    if (!take(event)) return false;
  }
  return true;
}

// Both protocols name every event in its data's "type"; a stream whose data
// is not such an object (a Chat Completions chunk, say) is not theirs.
bool ProbeStream::take(const StreamEvent& event) {
  if (event.data == "[DONE]") return true;
  const auto data = json::parse(event.data);
  const std::string type = data ? text_of(member(*data, "type")) : std::string();
  if (type.empty()) {
    foreign_ = true;
    return false;
  }
  return protocol_ == Protocol::AnthropicMessages ? take_messages(type, *data)
                                                  : take_responses(type, *data);
}

bool ProbeStream::take_messages(const std::string& type, const json::Value& data) {
  if (type == "message_start") {
    model_ = model_in(member(data, "message"));
  } else if (type == "content_block_delta") {
    const json::Value* delta = member(data, "delta");
    has_text_ = delta != nullptr && text_of(member(*delta, "type")) == "text_delta" &&
                !text_of(member(*delta, "text")).empty();
  } else if (type == "error") {
    refusal_ = refusal_of_event(data);
  } else if (type.starts_with("response.")) {
    foreign_ = true;
  }
  return !has_text_ && !refusal_ && !foreign_;
}

bool ProbeStream::take_responses(const std::string& type, const json::Value& data) {
  if (type == "response.created" || type == "response.in_progress") {
    model_ = model_in(member(data, "response"));
  } else if (type == "response.output_text.delta") {
    has_text_ = !text_of(member(data, "delta")).empty();
  } else if (type == "response.failed" || type == "error") {
    refusal_ = refusal_of_event(data);
  } else if (!type.starts_with("response.")) {
    foreign_ = true;
  }
  return !has_text_ && !refusal_ && !foreign_;
}

}  // namespace tarvox::station
