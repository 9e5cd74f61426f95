#include "formats/url/idna.h"

#include <unicode/uidna.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "formats/url/idna_table_update.h"

namespace tarvox::url {
namespace {

constexpr std::uint32_t kOptions = UIDNA_NONTRANSITIONAL_TO_ASCII |
                                   UIDNA_NONTRANSITIONAL_TO_UNICODE | UIDNA_CHECK_BIDI |
                                   UIDNA_CHECK_CONTEXTJ;

// VerifyDnsLength and CheckHyphens are off for URLs, so these findings are
// not errors there.
constexpr std::uint32_t kToleratedErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// Opened once and never changed: ICU allows concurrent use of one instance.
const UIDNA* uts46() {
  static const UIDNA* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(kOptions, &status);
    return U_SUCCESS(status) ? idna : nullptr;
  }();
  return instance;
}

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

struct IcuOutcome {
  std::int32_t length;
  std::uint32_t errors;
  UErrorCode status;
};

// An `out` too small gives U_BUFFER_OVERFLOW_ERROR and the length needed.
IcuOutcome name_to_ascii(const UIDNA* idna, std::string_view domain, std::string& out) {
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t length =
      uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<std::int32_t>(domain.size()),
                             out.data(), static_cast<std::int32_t>(out.size()), &info, &status);
  return {length, info.errors, status};
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  // ASCII maps to itself lowercased under UTS #46, and browsers check nothing
  // more in an all-ASCII domain, not even the Punycode of its "xn--" labels.
  if (is_ascii(domain)) return ascii_lowercase(domain);

  const UIDNA* idna = uts46();
  if (idna == nullptr || domain.size() > std::numeric_limits<std::int32_t>::max() / 2) {
    return std::nullopt;
  }
  const std::string mapped = apply_newer_idna_mappings(domain);
  std::string out(mapped.size() + 64, '\0');
  auto outcome = name_to_ascii(idna, mapped, out);
  if (outcome.status == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(static_cast<std::size_t>(outcome.length));
    outcome = name_to_ascii(idna, mapped, out);
  }
  // ICU also refuses a label too long for its Punycode converter
  // (U_INPUT_TOO_LONG_ERROR), as browsers built on it do; hostile hosts thus
  // cost no quadratic time. A domain of ignored characters alone (a soft
  // hyphen) maps to nothing, which is no host.
  if (U_FAILURE(outcome.status) || (outcome.errors & ~kToleratedErrors) != 0 ||
      outcome.length == 0) {
    return std::nullopt;
  }
  out.resize(static_cast<std::size_t>(outcome.length));
  return out;
}

}  // namespace tarvox::url
