// The station address and key rules: whatever they accept is accepted again
// when checked once more (the page stores a normalised address, and the core
// checks it on every discovery). A second normalisation changes nothing but
// the one trailing "/v1" it is meant to remove.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "property.h"
#include "station/address_rules.h"

namespace {

using tarvox::fuzz::require;

std::string without_trailing_slashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

void check_address(std::string_view text) {
  const auto address = tarvox::station::normalize_base_url(text);
  if (!address) return;
  require(!address->ends_with('/'), "a normalised address has no trailing slash");
  const auto again = tarvox::station::normalize_base_url(*address);
  require(again.has_value(), "a normalised address is accepted again");
  const bool one_v1_less =
      address->ends_with("/v1") && *again == without_trailing_slashes(address->substr(0, address->size() - 3));
  require(*again == *address || one_v1_less, "a normalised address comes back unchanged");
}

void check_key(std::string_view text) {
  const auto key = tarvox::station::check_api_key(text);
  if (!key) return;
  require(tarvox::station::check_api_key(*key) == key, "a checked key is accepted unchanged");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_address(text);
  check_key(text);
  return 0;
}
