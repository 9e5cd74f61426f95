// The WHATWG URL parser: the serialisation of any URL it accepts parses again
// to the same serialisation, and the path read and set back changes nothing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "formats/url/url.h"
#include "property.h"

using tarvox::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto url = tarvox::url::parse(text);
  if (!url) return 0;
  const std::string href = tarvox::url::serialize(*url);
  const auto again = tarvox::url::parse(href);
  require(again.has_value(), "a serialised URL parses");
  require(tarvox::url::serialize(*again) == href, "a serialised URL parses to itself");

  const std::string path = tarvox::url::pathname(*url);
  if (!std::holds_alternative<std::vector<std::string>>(url->path) || !path.starts_with('/')) return 0;
  tarvox::url::set_pathname(*url, path);
  require(tarvox::url::serialize(*url) == href, "setting the path a URL has changes nothing");
  return 0;
}
