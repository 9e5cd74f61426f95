#pragma once
// Host names beyond ASCII need IDNA: the Linux build's ICU always has it; a
// Windows without icu.dll (Wine ships none) refuses such hosts instead. Tests
// whose cases need it skip those cases there, and say so.

#include <algorithm>
#include <string>
#include <string_view>

#include "formats/url/idna.h"
#include "formats/url/percent_encode.h"

namespace tarvox::testing {

inline constexpr const char* kNoIdnaReason =
    "this system has no icu.dll (Wine ships none), so hosts beyond ASCII are refused here";

inline bool idna_available() {
  return url::domain_to_ascii("b\xC3\xBC" "cher.example").has_value();
}

// Whether the host written in `input` (after "scheme:" and its slashes, up to
// the path, query or fragment, without user information) is beyond ASCII
// once percent-decoded, so that parsing it needs IDNA.
inline bool host_needs_idna(std::string_view input) {
  const std::size_t colon = input.find(':');
  if (colon == std::string_view::npos) return false;
  std::size_t start = colon + 1;
  while (start < input.size() && (input[start] == '/' || input[start] == '\\')) ++start;
  std::string_view host = input.substr(start);
  host = host.substr(0, host.find_first_of("/\\?#"));
  if (const std::size_t at = host.rfind('@'); at != std::string_view::npos) {
    host.remove_prefix(at + 1);
  }
  const std::string decoded = url::percent_decode(host);
  return std::any_of(decoded.begin(), decoded.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

}  // namespace tarvox::testing
