#include "station/event_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvox::station {
namespace {

// The events of `text` fed in pieces of `size` bytes, as "name|data" lines.
std::vector<std::string> events_of(const std::string& text, std::size_t size) {
  EventStreamDecoder decoder;
  std::vector<std::string> seen;
  for (std::size_t at = 0; at < text.size(); at += size) {
    for (const StreamEvent& event : decoder.feed(std::string_view(text).substr(at, size))) {
      seen.push_back(event.name + "|" + event.data);
    }
  }
  return seen;
}

TEST(EventStreamTest, EventsComeWholeHoweverThePiecesFall) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"event: a\ndata: 1\n\n", {"a|1"}},
      {"event: a\r\ndata: 1\r\n\r\nevent: b\rdata: 2\r\r", {"a|1", "b|2"}},
      {"data: one\ndata:two\n\n", {"|one\ntwo"}},
      {": keep-alive\n\nevent: only a name\n\ndata:  spaced\n\n", {"| spaced"}},
      {"id: 7\nretry: 10\ndata\n\n", {"|"}},
      {"data: not ended\n", {}},
  };
  for (const auto& [text, expected] : cases) {
    for (std::size_t size = 1; size <= text.size(); ++size) {
      EXPECT_EQ(events_of(text, size), expected) << text << " in pieces of " << size;
    }
  }
}

}  // namespace
}  // namespace tarvox::station
