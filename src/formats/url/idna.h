#pragma once
// The URL Standard's "domain to ASCII" with beStrict false, through ICU's
// UTS #46 implementation.

#include <optional>
#include <string>
#include <string_view>

namespace tarvox::url {

// `domain` is well-formed UTF-8. The ASCII form, or none when UTS #46 finds an
// error that the URL Standard does not tolerate.
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace tarvox::url
