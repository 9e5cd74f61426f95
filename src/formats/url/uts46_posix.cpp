#include "formats/url/uts46.h"

#include <unicode/uidna.h>

#include <limits>

namespace tarvox::url {
namespace {

static_assert(uts46_error::kEmptyLabel == UIDNA_ERROR_EMPTY_LABEL);
static_assert(uts46_error::kLabelTooLong == UIDNA_ERROR_LABEL_TOO_LONG);
static_assert(uts46_error::kDomainNameTooLong == UIDNA_ERROR_DOMAIN_NAME_TOO_LONG);
static_assert(uts46_error::kLeadingHyphen == UIDNA_ERROR_LEADING_HYPHEN);
static_assert(uts46_error::kTrailingHyphen == UIDNA_ERROR_TRAILING_HYPHEN);
static_assert(uts46_error::kHyphen34 == UIDNA_ERROR_HYPHEN_3_4);

constexpr std::uint32_t kOptions = UIDNA_NONTRANSITIONAL_TO_ASCII |
                                   UIDNA_NONTRANSITIONAL_TO_UNICODE | UIDNA_CHECK_BIDI |
                                   UIDNA_CHECK_CONTEXTJ;

// Opened once and never changed: ICU allows concurrent use of one instance.
const UIDNA* uts46() {
  static const UIDNA* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(kOptions, &status);
    return U_SUCCESS(status) ? idna : nullptr;
  }();
  return instance;
}

}  // namespace

Uts46Call uts46_name_to_ascii(std::string_view domain, std::span<char> out) {
  constexpr auto kMaxLength = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  const UIDNA* idna = uts46();
  if (idna == nullptr || domain.size() > kMaxLength || out.size() > kMaxLength) return {};
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t length =
      uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<std::int32_t>(domain.size()),
                             out.data(), static_cast<std::int32_t>(out.size()), &info, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    return {Uts46Call::Status::BufferTooSmall, static_cast<std::size_t>(length), info.errors};
  }
  if (U_FAILURE(status)) return {};
  return {Uts46Call::Status::Done, static_cast<std::size_t>(length), info.errors};
}

}  // namespace tarvox::url
