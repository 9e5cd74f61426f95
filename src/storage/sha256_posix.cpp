#include "storage/sha256.h"

#include <openssl/evp.h>

#include <array>
#include <memory>
#include <span>

#include "util/hex.h"

namespace tarvox {

namespace {

struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // SHA-256 over memory only fails when the library cannot allocate; an empty
  // fingerprint then matches no 64-digit hash, so nothing is taken as unchanged.
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) {
    return {};
  }
  return to_lower_hex(std::span(digest.data(), length));
}

}  // namespace tarvox
