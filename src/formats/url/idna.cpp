#include "formats/url/idna.h"

#include <algorithm>

#include "formats/url/idna_table_update.h"
#include "formats/url/uts46.h"

namespace tarvox::url {
namespace {

constexpr std::uint32_t kToleratedErrors =
    uts46_error::kEmptyLabel | uts46_error::kLabelTooLong | uts46_error::kDomainNameTooLong |
    uts46_error::kLeadingHyphen | uts46_error::kTrailingHyphen | uts46_error::kHyphen34;

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  // ASCII maps to itself lowercased under UTS #46, and browsers check nothing
  // more in an all-ASCII domain, not even the Punycode of its "xn--" labels.
  if (is_ascii(domain)) return ascii_lowercase(domain);

  const std::string mapped = apply_newer_idna_mappings(domain);
  std::string out(mapped.size() + 64, '\0');
  auto call = uts46_name_to_ascii(mapped, out);
  if (call.status == Uts46Call::Status::BufferTooSmall) {
    out.resize(call.length);
    call = uts46_name_to_ascii(mapped, out);
  }
  // Without ICU (a Windows without icu.dll) such a host cannot be checked, so
  // it is no host. ICU also refuses a label too long for its Punycode
  // converter, as browsers built on it do; hostile hosts thus cost no
  // quadratic time. A domain of ignored characters alone (a soft hyphen) maps
  // to nothing, which is no host either.
  if (call.status != Uts46Call::Status::Done || (call.errors & ~kToleratedErrors) != 0 ||
      call.length == 0) {
    return std::nullopt;
  }
  out.resize(call.length);
  return out;
}

}  // namespace tarvox::url
