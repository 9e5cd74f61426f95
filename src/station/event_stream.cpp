#include "station/event_stream.h"

namespace tarvox::station {
namespace {

// A field's value: after the colon, one leading space dropped.
std::string_view field_value(std::string_view line, std::size_t colon) {
  std::string_view value = line.substr(colon + 1);
  if (value.starts_with(' ')) value.remove_prefix(1);
  return value;
}

}  // namespace

std::vector<StreamEvent> EventStreamDecoder::feed(std::string_view piece) {
  std::vector<StreamEvent> done;
  for (const char c : piece) {
    if (c == '\n' && after_cr_) {
      after_cr_ = false;
      continue;
    }
    after_cr_ = c == '\r';
    if (c == '\r' || c == '\n') {
      take_line(line_, done);
      line_.clear();
    } else {
      line_ += c;
    }
  }
  return done;
}

void EventStreamDecoder::take_line(std::string_view line, std::vector<StreamEvent>& done) {
  if (line.empty()) {
    if (has_data_) done.push_back(std::move(event_));
    event_ = {};
    has_data_ = false;
    return;
  }
  const std::size_t colon = line.find(':');
  if (colon == 0) return;
  const std::string_view field = line.substr(0, colon);
  const std::string_view value =
      colon == std::string_view::npos ? std::string_view() : field_value(line, colon);
  if (field == "event") {
    event_.name = value;
  } else if (field == "data") {
    if (has_data_) event_.data += '\n';
    event_.data += value;
    has_data_ = true;
  }
}

}  // namespace tarvox::station
