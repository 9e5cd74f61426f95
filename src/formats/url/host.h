#pragma once
// The URL Standard's host parser.

#include <optional>
#include <string>
#include <string_view>

namespace tarvox::url {

// `input` is the host text as it stands in the URL (percent-encoded, UTF-8).
// Opaque hosts are those of non-special schemes. The serialised host, or none.
std::optional<std::string> parse_host(std::string_view input, bool is_opaque);

}  // namespace tarvox::url
