#pragma once
// Server-sent events as a stream's pieces bring them: a line ends at CR, LF or
// CRLF, an empty line ends an event, "event:" names it and "data:" lines
// make its data (joined by LF). Comments and other fields are passed over.

#include <string>
#include <string_view>
#include <vector>

namespace tarvox::station {

struct StreamEvent {
  std::string name;  // "" when the event names none
  std::string data;
};

class EventStreamDecoder {
 public:
  // The events that this piece completes, in order.
  std::vector<StreamEvent> feed(std::string_view piece);

 private:
  void take_line(std::string_view line, std::vector<StreamEvent>& done);

  std::string line_;
  bool after_cr_ = false;  // an LF right after a CR ends no second line
  StreamEvent event_;
  bool has_data_ = false;
};

}  // namespace tarvox::station
