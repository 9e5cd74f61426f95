#pragma once
// A station on 127.0.0.1 served by cpp-httplib (plain HTTP, or HTTPS with a
// freshly made self-signed certificate), with routes as a real station has
// them, for the Linux build's tests. Raw answers, in both builds, come from
// support/raw_station.h.

#include <httplib.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace tarvox::testing {

class FakeStation {
 public:
  enum class Transport { Http, SelfSignedHttps };

  explicit FakeStation(Transport transport = Transport::Http);
  ~FakeStation();
  FakeStation(const FakeStation&) = delete;
  FakeStation& operator=(const FakeStation&) = delete;

  // Register handlers here before the first request arrives.
  httplib::Server& routes() { return *server_; }
  // "http://127.0.0.1:{port}" or "https://127.0.0.1:{port}".
  std::string base_url() const;
  int port() const { return port_; }
  // Requests that reached the routing stage (a refused TLS handshake never does).
  int requests() const { return requests_; }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  int port_ = 0;
  std::atomic<int> requests_{0};
  std::thread thread_;
};

// Answers GET `path` with status 200 and `body` as JSON.
void serve_catalog(httplib::Server& routes, const std::string& path, std::string body);

}  // namespace tarvox::testing
