// The backup record reader: any record it accepts is written back as a record
// that reads as the same backup, and writing that again gives the same text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "property.h"
#include "storage/record.h"

using tarvox::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto backup = tarvox::parse_backup(text);
  if (!backup) return 0;
  const auto written = tarvox::serialize_backup(*backup);
  require(written.has_value(), "an accepted record can be written");
  const auto again = tarvox::parse_backup(*written);
  require(again == backup, "a written record reads as the same backup");
  require(tarvox::serialize_backup(*again) == written, "writing a record is stable");
  return 0;
}
