#include "support/tls_recorder.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "support/loopback_listener.h"
#include "support/self_signed.h"

namespace tarvox::testing {
namespace {

// The content type of each TLS record in `bytes`, a client's side of a connection.
std::vector<int> record_types(const std::string& bytes) {
  std::vector<int> types;
  constexpr std::size_t kHeader = 5;  // type, version (2), length (2)
  for (std::size_t at = 0; at + kHeader <= bytes.size();) {
    types.push_back(static_cast<unsigned char>(bytes[at]));
    const std::size_t length = static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 3]))
                                   << 8 |
                               static_cast<unsigned char>(bytes[at + 4]);
    at += kHeader + length;
  }
  return types;
}

}  // namespace

TlsRecorder::TlsRecorder() : context_(SSL_CTX_new(TLS_server_method())) {
  if (!context_) throw std::runtime_error("SSL_CTX_new");
  const SelfSigned made = make_self_signed();
  if (SSL_CTX_set_max_proto_version(context_.get(), TLS1_2_VERSION) != 1 ||
      SSL_CTX_use_certificate(context_.get(), made.certificate.get()) != 1 ||
      SSL_CTX_use_PrivateKey(context_.get(), made.key.get()) != 1) {
    throw std::runtime_error("TLS station context");
  }
  if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
  const LoopbackListener listener = listen_on_loopback();
  listen_fd_ = listener.fd;
  port_ = listener.port;
  thread_ = std::thread([this] { serve(); });
}

TlsRecorder::~TlsRecorder() {
  stop(true);
  ::close(listen_fd_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

std::string TlsRecorder::base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }

std::vector<TlsRecorder::Connection> TlsRecorder::finish() {
  stop(false);
  std::lock_guard lock(mutex_);
  return connections_;
}

void TlsRecorder::stop(bool abandon_open_connection) {
  if (!thread_.joinable()) return;
  if (abandon_open_connection) {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    if (open_fd_ >= 0) ::shutdown(open_fd_, SHUT_RDWR);
  }
  const char byte = 0;
  if (::write(wake_[1], &byte, 1) != 1) throw std::runtime_error("cannot wake the TLS station");
  thread_.join();
}

// Connections waiting to be accepted are taken before a wake-up ends the loop,
// so none that a finished client made goes unrecorded.
void TlsRecorder::serve() {
  for (;;) {
    pollfd ready[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(ready, 2, -1) < 0) continue;
    if (ready[0].revents != 0) {
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        Connection seen = record(fd);
        std::lock_guard lock(mutex_);
        connections_.push_back(std::move(seen));
        continue;
      }
    }
    if (ready[1].revents != 0) return;
  }
}

// Every byte the client sends goes through a copy before OpenSSL sees it.
TlsRecorder::Connection TlsRecorder::record(int fd) {
  {
    std::lock_guard lock(mutex_);
    if (abandoned_) {
      ::close(fd);
      return {};
    }
    open_fd_ = fd;
  }
  Connection seen;
  std::string sent;
  SSL* tls = SSL_new(context_.get());
  BIO* incoming = BIO_new(BIO_s_mem());
  BIO_set_mem_eof_return(incoming, -1);  // empty means "wait for more", not the end
  SSL_set_bio(tls, incoming, BIO_new_socket(fd, BIO_NOCLOSE));
  SSL_set_accept_state(tls);
  char buffer[16384];
  bool tls_failed = false;
  for (;;) {
    if (!tls_failed) {
      const int done =
          seen.handshake_completed ? SSL_read(tls, buffer, sizeof buffer) : SSL_do_handshake(tls);
      if (done > 0) {
        if (seen.handshake_completed) seen.application_bytes.append(buffer, done);
        seen.handshake_completed = true;
        continue;
      }
      tls_failed = SSL_get_error(tls, done) != SSL_ERROR_WANT_READ;
    }
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    sent.append(buffer, static_cast<std::size_t>(got));
    BIO_write(incoming, buffer, static_cast<int>(got));
  }
  SSL_free(tls);
  ERR_clear_error();
  {
    std::lock_guard lock(mutex_);
    open_fd_ = -1;
  }
  ::close(fd);
  seen.record_types = record_types(sent);
  return seen;
}

}  // namespace tarvox::testing
