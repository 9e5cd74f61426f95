// The strict JSON reader and its writers: whatever the reader accepts, both
// writers give text that reads back as the same value, and writing that value
// again gives the same text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/json/json.h"
#include "property.h"

using tarvox::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = tarvox::json::parse(text);
  if (!value) return 0;

  const auto compact = tarvox::json::write_compact(*value);
  require(compact.has_value(), "an accepted document can be written");
  const auto again = tarvox::json::parse(*compact);
  require(again.has_value() && *again == *value, "the compact text reads back as the same value");
  require(tarvox::json::write_compact(*again) == compact, "writing is stable");

  const auto pretty = tarvox::json::write_pretty(*value, "\t", "\r\n");
  require(pretty.has_value(), "an accepted document can be written pretty");
  const auto from_pretty = tarvox::json::parse(*pretty);
  require(from_pretty.has_value() && *from_pretty == *value, "the pretty text reads back as the same value");
  return 0;
}
