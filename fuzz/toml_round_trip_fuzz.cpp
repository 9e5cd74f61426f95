// The lossless TOML document: whatever the reader accepts writes back byte
// for byte.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/toml/toml.h"
#include "property.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto document = tarvox::toml::parse(text);
  if (!document) return 0;
  tarvox::fuzz::require(tarvox::toml::write(*document) == text, "an accepted document writes back exactly");
  return 0;
}
