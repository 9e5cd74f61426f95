#pragma once
// A key and a certificate for 127.0.0.1 that signs itself, made afresh for a
// TLS station in a test: right name, valid dates, so the only thing a
// verifying client can object to is the unknown issuer.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace tarvox::testing {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
  void operator()(X509* certificate) const { X509_free(certificate); }
};

struct SelfSigned {
  std::unique_ptr<EVP_PKEY, KeyFree> key;
  std::unique_ptr<X509, CertificateFree> certificate;
};

// Throws when OpenSSL refuses a step.
SelfSigned make_self_signed();

}  // namespace tarvox::testing
