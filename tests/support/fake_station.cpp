#include "support/fake_station.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tarvox::testing {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
  void operator()(X509* certificate) const { X509_free(certificate); }
};

void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// A certificate for 127.0.0.1 that signs itself: right name, valid dates, so
// the only thing a verifying client can object to is the unknown issuer.
std::unique_ptr<X509, CertificateFree> self_signed_certificate(EVP_PKEY* key) {
  std::unique_ptr<X509, CertificateFree> certificate(X509_new());
  require(certificate != nullptr, "X509_new");
  X509* cert = certificate.get();
  require(X509_set_version(cert, 2) == 1, "X509_set_version");
  require(ASN1_INTEGER_set(X509_get_serialNumber(cert), 1) == 1, "serial");
  require(X509_gmtime_adj(X509_getm_notBefore(cert), -60) != nullptr, "notBefore");
  require(X509_gmtime_adj(X509_getm_notAfter(cert), 3600) != nullptr, "notAfter");
  require(X509_set_pubkey(cert, key) == 1, "X509_set_pubkey");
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
  require(X509_sign(cert, key, EVP_sha256()) > 0, "X509_sign");
  return certificate;
}

std::unique_ptr<httplib::Server> make_server(FakeStation::Transport transport) {
  if (transport == FakeStation::Transport::Http) return std::make_unique<httplib::Server>();
  std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
  require(key != nullptr, "EVP_EC_gen");
  auto certificate = self_signed_certificate(key.get());
  // The server context takes its own references to both.
  auto server = std::make_unique<httplib::SSLServer>(certificate.get(), key.get());
  require(server->is_valid(), "SSLServer");
  return server;
}

}  // namespace

FakeStation::FakeStation(Transport transport)
    : server_(make_server(transport)), scheme_(transport == Transport::Http ? "http" : "https") {
  server_->set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
    ++requests_;
    return httplib::Server::HandlerResponse::Unhandled;
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  require(port_ > 0, "bind");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() before the accept loop runs would be lost.
  while (!server_->is_running()) std::this_thread::yield();
}

FakeStation::~FakeStation() {
  server_->stop();
  thread_.join();
}

std::string FakeStation::base_url() const {
  return scheme_ + "://127.0.0.1:" + std::to_string(port_);
}

void serve_catalog(httplib::Server& routes, const std::string& path, std::string body) {
  routes.Get(path, [body = std::move(body)](const httplib::Request&, httplib::Response& response) {
    response.set_content(body, "application/json");
  });
}

std::string json_head(std::size_t body_length) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body_length) + "\r\n\r\n";
}

void RawStation::Connection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

void RawStation::Connection::wait_for_release() {
  std::unique_lock lock(station_.mutex_);
  station_.changed_.wait(lock, [this] { return station_.released_; });
}

RawStation::RawStation(Answer answer) : answer_(std::move(answer)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  require(listen_fd_ >= 0, "socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  require(::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), length) == 0, "bind");
  require(::listen(listen_fd_, 8) == 0, "listen");
  require(::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0,
          "getsockname");
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

RawStation::~RawStation() {
  release();
  // Wakes the accept call; the loop then ends.
  ::shutdown(listen_fd_, SHUT_RDWR);
  thread_.join();
  ::close(listen_fd_);
}

std::string RawStation::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> RawStation::heads() const {
  std::lock_guard lock(mutex_);
  return heads_;
}

void RawStation::wait_for_heads(std::size_t count) const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return heads_.size() >= count || released_; });
}

void RawStation::release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  changed_.notify_all();
}

void RawStation::serve() {
  for (;;) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      head.append(buffer, static_cast<std::size_t>(got));
    }
    {
      std::lock_guard lock(mutex_);
      heads_.push_back(head);
      changed_.notify_all();
    }
    Connection connection(fd, *this);
    answer_(connection);
    ::close(fd);
  }
}

}  // namespace tarvox::testing
