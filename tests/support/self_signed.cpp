#include "support/self_signed.h"

#include <openssl/x509v3.h>

#include <stdexcept>

namespace tarvox::testing {
namespace {

void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

void name_the_loopback_address(X509* cert) {
  X509_NAME* name = X509_get_subject_name(cert);
  require(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                     reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                                     0) == 1,
          "subject");
  require(X509_set_issuer_name(cert, name) == 1, "issuer");
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* alt_name =
      X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
  require(alt_name != nullptr, "subjectAltName");
  const int added = X509_add_ext(cert, alt_name, -1);
  X509_EXTENSION_free(alt_name);
  require(added == 1, "X509_add_ext");
}

}  // namespace

SelfSigned make_self_signed() {
  SelfSigned made{std::unique_ptr<EVP_PKEY, KeyFree>(EVP_EC_gen("P-256")),
                  std::unique_ptr<X509, CertificateFree>(X509_new())};
  require(made.key != nullptr, "EVP_EC_gen");
  require(made.certificate != nullptr, "X509_new");
  X509* cert = made.certificate.get();
  require(X509_set_version(cert, 2) == 1, "X509_set_version");
  require(ASN1_INTEGER_set(X509_get_serialNumber(cert), 1) == 1, "serial");
  require(X509_gmtime_adj(X509_getm_notBefore(cert), -60) != nullptr, "notBefore");
  require(X509_gmtime_adj(X509_getm_notAfter(cert), 3600) != nullptr, "notAfter");
  require(X509_set_pubkey(cert, made.key.get()) == 1, "X509_set_pubkey");
  name_the_loopback_address(cert);
  require(X509_sign(cert, made.key.get(), EVP_sha256()) > 0, "X509_sign");
  return made;
}

}  // namespace tarvox::testing
