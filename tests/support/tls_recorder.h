#pragma once
// A TLS station on 127.0.0.1 that presents a self-signed certificate, never
// answers, and records what each client sent: the type of every TLS record,
// whether the handshake completed and the bytes sent after it. It speaks
// TLS 1.2 at most: there, unlike in 1.3, no part of the handshake travels in
// an application-data record, so one such record from a client means it sent
// request bytes (a path, a key), whether or not it accepted the certificate
// first. Every byte the client sent is read until it closes the connection.

#include <openssl/ssl.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvox::testing {

class TlsRecorder {
 public:
  static constexpr int kHandshakeRecord = 22;
  static constexpr int kApplicationDataRecord = 23;

  struct Connection {
    std::vector<int> record_types;  // as the client sent them
    bool handshake_completed = false;
    std::string application_bytes;  // decrypted
  };

  TlsRecorder();
  // Ends any connection still open.
  ~TlsRecorder();
  TlsRecorder(const TlsRecorder&) = delete;
  TlsRecorder& operator=(const TlsRecorder&) = delete;

  std::string base_url() const;  // "https://127.0.0.1:{port}"
  int port() const { return port_; }

  // Once the clients have closed their connections (the client program has
  // ended): stops listening and returns every connection it had, in order.
  std::vector<Connection> finish();

 private:
  struct ContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
  };

  void serve();
  Connection record(int fd);
  void stop(bool abandon_open_connection);

  std::unique_ptr<SSL_CTX, ContextFree> context_;
  int listen_fd_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  std::mutex mutex_;
  int open_fd_ = -1;
  bool abandoned_ = false;
  std::vector<Connection> connections_;
  std::thread thread_;
};

}  // namespace tarvox::testing
