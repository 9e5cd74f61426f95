#pragma once
// Trust decided by a fixed set of root certificates and nothing else: the
// chain is built by an engine whose only roots are that set, so no store of
// the machine or the user (and no root fetched by Windows Update) counts.

// windows.h first: wincrypt.h needs its types.
#include <windows.h>

#include <wincrypt.h>

#include <string_view>

namespace tarvox::net {

class RootTrust {
 public:
  // `pem_roots`: concatenated PEM certificates. A set that yields no
  // certificate trusts nothing.
  explicit RootTrust(std::string_view pem_roots);
  ~RootTrust();
  RootTrust(const RootTrust&) = delete;
  RootTrust& operator=(const RootTrust&) = delete;

  // Whether `leaf`, with the intermediates the server sent beside it (its
  // hCertStore), chains to one of the roots and passes the TLS server policy
  // for `host` (a URL host: a domain, dotted IPv4 or bracketed IPv6), with
  // today as the time of validity. Nothing is fetched from the network.
  bool trusts(PCCERT_CONTEXT leaf, std::string_view host) const;

 private:
  HCERTSTORE roots_ = nullptr;
  HCERTCHAINENGINE engine_ = nullptr;
};

// The embedded public roots (ca_roots.h), parsed once for the process.
const RootTrust& embedded_root_trust();

}  // namespace tarvox::net
