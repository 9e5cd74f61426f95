#include "storage/sha256.h"

// windows.h first: bcrypt.h needs its types.
#include <windows.h>

#include <bcrypt.h>

#include <array>
#include <limits>

#include "util/hex.h"

namespace tarvox {

namespace {

// Opened once for the process and never closed: an algorithm handle may be
// used from several threads at once.
BCRYPT_ALG_HANDLE sha256_provider() {
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE handle = nullptr;
    const NTSTATUS status =
        BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
    return BCRYPT_SUCCESS(status) ? handle : nullptr;
  }();
  return provider;
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  std::array<unsigned char, 32> digest{};
  const BCRYPT_ALG_HANDLE provider = sha256_provider();
  // As with any other failure, an empty fingerprint matches no 64-digit hash,
  // so nothing is taken as unchanged.
  if (provider == nullptr || bytes.size() > std::numeric_limits<ULONG>::max()) return {};
  // BCryptHash takes a non-const pointer but only reads the input.
  auto* input = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
  const NTSTATUS status = BCryptHash(provider, nullptr, 0, input, static_cast<ULONG>(bytes.size()),
                                     digest.data(), static_cast<ULONG>(digest.size()));
  if (!BCRYPT_SUCCESS(status)) return {};
  return to_lower_hex(digest);
}

}  // namespace tarvox
