#include "net/server_probe_windows.h"

#define SECURITY_WIN32
#include <windows.h>

#include <wincrypt.h>
// SCH_CREDENTIALS (the settings that let Schannel offer TLS 1.3) needs these
// before schannel.h.
#define SCHANNEL_USE_BLACKLISTS
#include <subauth.h>
#include <schannel.h>
#include <security.h>

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/wtf8.h"
#include "net/root_trust_windows.h"

namespace tarvox::net {
namespace {

using Probe = tl::expected<void, ProbeOutcome>;

// A proxy's answer to CONNECT is a head only; anything longer is no proxy.
constexpr std::size_t kMaxTunnelHead = 16 * 1024;

ProbeOutcome outcome_of(TcpFailure failure) {
  return failure == TcpFailure::TimedOut ? ProbeOutcome::TimedOut : ProbeOutcome::Refused;
}

std::string authority_of(const Endpoint& station) {
  return station.host + ":" + std::to_string(station.port);
}

std::string base64(std::string_view bytes) {
  const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
  const auto length = static_cast<DWORD>(bytes.size());
  constexpr DWORD kFlags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  DWORD size = 0;
  if (!CryptBinaryToStringA(data, length, kFlags, nullptr, &size)) return {};
  std::string text(size, '\0');
  if (!CryptBinaryToStringA(data, length, kFlags, text.data(), &size)) return {};
  text.resize(size);
  return text;
}

// The proxy is asked for a tunnel with nothing of the request in it: the
// station's address, and the proxy's own credentials when its address has them.
std::string connect_head(const Endpoint& station, const ProxyAddress& proxy) {
  const std::string authority = authority_of(station);
  std::string head = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
  if (!proxy.username.empty() || !proxy.password.empty()) {
    head += "Proxy-Authorization: Basic " + base64(proxy.username + ":" + proxy.password) + "\r\n";
  }
  return head + "\r\n";
}

bool is_success_head(std::string_view head) {
  // "HTTP/1.x 2xx ..."
  return head.size() >= 12 && head.starts_with("HTTP/1.") && head[8] == ' ' && head[9] == '2';
}

Probe open_tunnel(TcpConnection& connection, const Endpoint& station, const ProxyAddress& proxy,
                  Deadline deadline) {
  const std::string request = connect_head(station, proxy);
  if (auto sent = connection.send_all(request, deadline); !sent) {
    return tl::unexpected(outcome_of(sent.error()));
  }
  // Byte by byte, so that nothing after the head (the station's first TLS
  // bytes cannot come before ours) is taken from the stream.
  std::string head;
  while (!head.ends_with("\r\n\r\n")) {
    if (head.size() == kMaxTunnelHead) return tl::unexpected(ProbeOutcome::Refused);
    char byte = 0;
    if (auto got = connection.receive({&byte, 1}, deadline); !got) {
      return tl::unexpected(outcome_of(got.error()));
    }
    head += byte;
  }
  if (!is_success_head(head)) return tl::unexpected(ProbeOutcome::Refused);
  return {};
}

struct CertificateRelease {
  void operator()(PCCERT_CONTEXT certificate) const { CertFreeCertificateContext(certificate); }
};
using Certificate = std::unique_ptr<const CERT_CONTEXT, CertificateRelease>;

// One Schannel client context. The system's certificate checks are switched
// off: the chain is checked against the embedded roots instead.
class TlsClient {
 public:
  TlsClient() {
    SCH_CREDENTIALS settings{};
    settings.dwVersion = SCH_CREDENTIALS_VERSION;
    settings.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    ready_ = AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W),
                                       SECPKG_CRED_OUTBOUND, nullptr, &settings, nullptr, nullptr,
                                       &credentials_, nullptr) == SEC_E_OK;
  }
  ~TlsClient() {
    if (has_context_) DeleteSecurityContext(&context_);
    if (ready_) FreeCredentialsHandle(&credentials_);
  }
  TlsClient(const TlsClient&) = delete;
  TlsClient& operator=(const TlsClient&) = delete;

  // The handshake up to its end; the server's certificate, with the
  // intermediates it sent in its store.
  tl::expected<Certificate, ProbeOutcome> handshake(TcpConnection& connection,
                                                    std::wstring server_name, Deadline deadline);

 private:
  // One step of the handshake over `incoming` (the bytes received and not yet
  // consumed); what it wants sent is sent.
  SECURITY_STATUS step(TcpConnection& connection, wchar_t* server_name,
                       std::vector<char>& incoming, Deadline deadline, bool& send_failed);

  CredHandle credentials_{};
  CtxtHandle context_{};
  bool ready_ = false;
  bool has_context_ = false;
};

constexpr ULONG kContextFlags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                                ISC_REQ_CONFIDENTIALITY | ISC_REQ_ALLOCATE_MEMORY |
                                ISC_REQ_STREAM | ISC_REQ_MANUAL_CRED_VALIDATION;

SECURITY_STATUS TlsClient::step(TcpConnection& connection, wchar_t* server_name,
                                std::vector<char>& incoming, Deadline deadline,
                                bool& send_failed) {
  std::array<SecBuffer, 2> in{{
      {static_cast<ULONG>(incoming.size()), SECBUFFER_TOKEN, incoming.data()},
      {0, SECBUFFER_EMPTY, nullptr},
  }};
  SecBufferDesc in_description{SECBUFFER_VERSION, static_cast<ULONG>(in.size()), in.data()};
  SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
  SecBufferDesc out_description{SECBUFFER_VERSION, 1, &out};
  ULONG attributes = 0;
  const SECURITY_STATUS status = InitializeSecurityContextW(
      &credentials_, has_context_ ? &context_ : nullptr, server_name, kContextFlags, 0, 0,
      has_context_ ? &in_description : nullptr, 0, &context_, &out_description, &attributes,
      nullptr);
  has_context_ = has_context_ || status == SEC_I_CONTINUE_NEEDED || status == SEC_E_OK;
  if (out.pvBuffer != nullptr) {
    const std::span<const char> token(static_cast<const char*>(out.pvBuffer), out.cbBuffer);
    send_failed = (status == SEC_I_CONTINUE_NEEDED || status == SEC_E_OK) &&
                  !connection.send_all(token, deadline);
    FreeContextBuffer(out.pvBuffer);
  }
  if (status != SEC_E_INCOMPLETE_MESSAGE) {
    // What the step did not use belongs to the next record.
    const std::size_t extra = in[1].BufferType == SECBUFFER_EXTRA ? in[1].cbBuffer : 0;
    incoming.erase(incoming.begin(), incoming.end() - static_cast<std::ptrdiff_t>(extra));
  }
  return status;
}

tl::expected<Certificate, ProbeOutcome> TlsClient::handshake(TcpConnection& connection,
                                                             std::wstring server_name,
                                                             Deadline deadline) {
  if (!ready_) return tl::unexpected(ProbeOutcome::Refused);
  std::vector<char> incoming;
  bool need_more = false;
  for (;;) {
    if (need_more) {
      std::array<char, 16 * 1024> buffer;
      auto got = connection.receive(buffer, deadline);
      if (!got) return tl::unexpected(outcome_of(got.error()));
      incoming.insert(incoming.end(), buffer.begin(), buffer.begin() + *got);
    }
    bool send_failed = false;
    const SECURITY_STATUS status =
        step(connection, server_name.data(), incoming, deadline, send_failed);
    if (send_failed) return tl::unexpected(ProbeOutcome::Refused);
    if (status == SEC_E_OK) break;
    if (status != SEC_I_CONTINUE_NEEDED && status != SEC_E_INCOMPLETE_MESSAGE) {
      return tl::unexpected(ProbeOutcome::Refused);
    }
    need_more = status == SEC_E_INCOMPLETE_MESSAGE || incoming.empty();
  }
  PCCERT_CONTEXT certificate = nullptr;
  if (QueryContextAttributesW(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate) !=
      SEC_E_OK) {
    return tl::unexpected(ProbeOutcome::Refused);
  }
  return Certificate(certificate);
}

// The name the handshake announces (server name indication): IPv6 without
// its brackets.
std::wstring server_name_of(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  return platform::to_utf16(host);
}

}  // namespace

ProbeOutcome probe_station(const Endpoint& station, const std::optional<ProxyAddress>& proxy,
                           Deadline deadline) {
  auto connection = proxy ? TcpConnection::open(proxy->host, proxy->port, deadline)
                          : TcpConnection::open(station.host, station.port, deadline);
  if (!connection) return outcome_of(connection.error());
  if (proxy) {
    if (auto tunnel = open_tunnel(*connection, station, *proxy, deadline); !tunnel) {
      return tunnel.error();
    }
  }
  TlsClient client;
  auto certificate = client.handshake(*connection, server_name_of(station.host), deadline);
  if (!certificate) return certificate.error();
  return embedded_root_trust().trusts(certificate->get(), station.host) ? ProbeOutcome::Trusted
                                                                        : ProbeOutcome::Refused;
}

}  // namespace tarvox::net
