#include "net/root_trust_windows.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/wtf8.h"
#include "net/ca_roots.h"

namespace tarvox::net {
namespace {

constexpr std::string_view kPemEnd = "-----END CERTIFICATE-----";

// One PEM block ("-----BEGIN CERTIFICATE-----" ... end line) as DER bytes;
// empty when it does not decode.
std::vector<BYTE> der_of(std::string_view pem) {
  DWORD size = 0;
  const auto length = static_cast<DWORD>(pem.size());
  if (!CryptStringToBinaryA(pem.data(), length, CRYPT_STRING_BASE64HEADER, nullptr, &size,
                            nullptr, nullptr)) {
    return {};
  }
  std::vector<BYTE> der(size);
  if (!CryptStringToBinaryA(pem.data(), length, CRYPT_STRING_BASE64HEADER, der.data(), &size,
                            nullptr, nullptr)) {
    return {};
  }
  der.resize(size);
  return der;
}

HCERTSTORE store_of(std::string_view pem_roots) {
  HCERTSTORE store =
      CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr);
  if (store == nullptr) return nullptr;
  std::size_t start = 0;
  for (std::size_t end = pem_roots.find(kPemEnd); end != std::string_view::npos;
       end = pem_roots.find(kPemEnd, start)) {
    const std::size_t block_end = end + kPemEnd.size();
    const std::vector<BYTE> der = der_of(pem_roots.substr(start, block_end - start));
    if (!der.empty()) {
      CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(),
                                       static_cast<DWORD>(der.size()), CERT_STORE_ADD_ALWAYS,
                                       nullptr);
    }
    start = block_end;
  }
  return store;
}

HCERTCHAINENGINE engine_over(HCERTSTORE roots) {
  if (roots == nullptr) return nullptr;
  CERT_CHAIN_ENGINE_CONFIG config{};
  // The Windows 7 layout, the first with hExclusiveRoot: every Windows since
  // takes it, and Wine takes no other layout that has the field.
  config.cbSize = offsetof(CERT_CHAIN_ENGINE_CONFIG, dwExclusiveFlags);
  config.hExclusiveRoot = roots;
  HCERTCHAINENGINE engine = nullptr;
  return CertCreateCertificateChainEngine(&config, &engine) ? engine : nullptr;
}

// The name the TLS policy compares with the certificate: IPv6 without its
// brackets.
std::wstring server_name(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  return platform::to_utf16(host);
}

struct ChainRelease {
  void operator()(PCCERT_CHAIN_CONTEXT chain) const { CertFreeCertificateChain(chain); }
};

}  // namespace

RootTrust::RootTrust(std::string_view pem_roots)
    : roots_(store_of(pem_roots)), engine_(engine_over(roots_)) {}

RootTrust::~RootTrust() {
  if (engine_ != nullptr) CertFreeCertificateChainEngine(engine_);
  if (roots_ != nullptr) CertCloseStore(roots_, 0);
}

bool RootTrust::trusts(PCCERT_CONTEXT leaf, std::string_view host) const {
  if (engine_ == nullptr || leaf == nullptr) return false;
  LPSTR server_auth[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
  CERT_CHAIN_PARA parameters{};
  parameters.cbSize = sizeof parameters;
  parameters.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  parameters.RequestedUsage.Usage.cUsageIdentifier = 1;
  parameters.RequestedUsage.Usage.rgpszUsageIdentifier = server_auth;
  // Only what the server sent: no intermediate or revocation list is fetched.
  constexpr DWORD kFlags = CERT_CHAIN_CACHE_ONLY_URL_RETRIEVAL | CERT_CHAIN_DISABLE_AIA;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  if (!CertGetCertificateChain(engine_, leaf, nullptr, leaf->hCertStore, &parameters, kFlags,
                               nullptr, &chain)) {
    return false;
  }
  const std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainRelease> owned(chain);
  // Checked here and not left to the policy alone: Wine's policy passes a
  // chain that stops short of any root. A validity period outside the
  // issuer's is no fault, as for the policy.
  if ((chain->TrustStatus.dwErrorStatus & ~CERT_TRUST_IS_NOT_TIME_NESTED) != CERT_TRUST_NO_ERROR) {
    return false;
  }

  std::wstring name = server_name(host);
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.pwszServerName = name.data();
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  return CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status) &&
         status.dwError == 0;
}

const RootTrust& embedded_root_trust() {
  static const RootTrust trust(embedded_ca_roots());
  return trust;
}

}  // namespace tarvox::net
