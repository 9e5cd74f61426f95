#include "formats/url/uts46.h"

#include <windows.h>

#include <limits>

namespace tarvox::url {
namespace {

// The few declarations of ICU's C interface used here, as its headers give
// them (there are no ICU headers for this target): Windows' icu.dll exports
// the unversioned C names.
struct UIDNA;
using UErrorCode = int;
constexpr UErrorCode U_ZERO_ERROR = 0;
constexpr UErrorCode U_BUFFER_OVERFLOW_ERROR = 15;
struct UIDNAInfo {
  std::int16_t size;
  std::int8_t isTransitionalDifferent;
  std::int8_t reservedB3;
  std::uint32_t errors;
  std::int32_t reservedI2;
  std::int32_t reservedI3;
};
using OpenUts46 = UIDNA* (*)(std::uint32_t options, UErrorCode* status);
using NameToAsciiUtf8 = std::int32_t (*)(const UIDNA* idna, const char* name, std::int32_t length,
                                         char* dest, std::int32_t capacity, UIDNAInfo* info,
                                         UErrorCode* status);

// UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE |
// UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ
constexpr std::uint32_t kOptions = 0x10 | 0x20 | 0x4 | 0x8;

struct Icu {
  const UIDNA* idna = nullptr;
  NameToAsciiUtf8 name_to_ascii = nullptr;
};

template <class Function>
Function export_of(HMODULE module, const char* name) {
  // Through the generic function pointer type, which converts to any other.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Loaded once from the system folder only (never from beside the program or
// the current folder) and kept for the life of the process. One UTS #46
// instance may be used by several threads at once.
Icu load_icu() {
  HMODULE module = LoadLibraryExW(L"icu.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) return {};
  const auto open = export_of<OpenUts46>(module, "uidna_openUTS46");
  const auto name_to_ascii = export_of<NameToAsciiUtf8>(module, "uidna_nameToASCII_UTF8");
  if (open == nullptr || name_to_ascii == nullptr) return {};
  UErrorCode status = U_ZERO_ERROR;
  const UIDNA* idna = open(kOptions, &status);
  if (status > U_ZERO_ERROR || idna == nullptr) return {};
  return {idna, name_to_ascii};
}

const Icu& icu() {
  static const Icu loaded = load_icu();
  return loaded;
}

}  // namespace

Uts46Call uts46_name_to_ascii(std::string_view domain, std::span<char> out) {
  constexpr auto kMaxLength = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  const Icu& loaded = icu();
  if (loaded.idna == nullptr || domain.size() > kMaxLength || out.size() > kMaxLength) return {};
  UIDNAInfo info{static_cast<std::int16_t>(sizeof(UIDNAInfo)), 0, 0, 0, 0, 0};
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t length = loaded.name_to_ascii(
      loaded.idna, domain.data(), static_cast<std::int32_t>(domain.size()), out.data(),
      static_cast<std::int32_t>(out.size()), &info, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    return {Uts46Call::Status::BufferTooSmall, static_cast<std::size_t>(length), info.errors};
  }
  if (status > U_ZERO_ERROR) return {};
  return {Uts46Call::Status::Done, static_cast<std::size_t>(length), info.errors};
}

}  // namespace tarvox::url
