#pragma once
// One call of ICU's UTS #46 ToASCII (nontransitional, CheckBidi, CheckJoiners,
// no STD3 rules), the engine browsers use. The ICU is the system's: linked on
// Linux, and on Windows the icu.dll that Windows 10 (1903 and later) ships.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tarvox::url {

// The findings ICU reports that the URL Standard tolerates (VerifyDnsLength
// and CheckHyphens are off for URLs); the values are ICU's UIDNA_ERROR_*.
namespace uts46_error {
inline constexpr std::uint32_t kEmptyLabel = 0x1;
inline constexpr std::uint32_t kLabelTooLong = 0x2;
inline constexpr std::uint32_t kDomainNameTooLong = 0x4;
inline constexpr std::uint32_t kLeadingHyphen = 0x8;
inline constexpr std::uint32_t kTrailingHyphen = 0x10;
inline constexpr std::uint32_t kHyphen34 = 0x20;
}  // namespace uts46_error

struct Uts46Call {
  enum class Status {
    Done,
    BufferTooSmall,  // `length` is the size needed
    Failed,          // no ICU, or ICU refused the input outright
  };
  Status status = Status::Failed;
  std::size_t length = 0;    // bytes of the ASCII form
  std::uint32_t errors = 0;  // ICU's UIDNA_ERROR_* bits
};

// The ASCII form of the well-formed UTF-8 `domain`, written into `out`.
Uts46Call uts46_name_to_ascii(std::string_view domain, std::span<char> out);

}  // namespace tarvox::url
