#pragma once
// Stations on 127.0.0.1 for the catalog request tests: one served by
// cpp-httplib (plain HTTP, or HTTPS with a freshly made self-signed
// certificate), and one that speaks raw bytes, for exact request checks and
// for answers that stall or never come.

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

// One connection after another: reads the request head, then lets `answer`
// write to the connection. An answer may wait until the station is released.
class RawStation {
 public:
  class Connection {
   public:
    Connection(int fd, RawStation& station) : fd_(fd), station_(station) {}
    void send(std::string_view bytes);
    // Blocks until release() (or the station's end): holds the connection open.
    void wait_for_release();

   private:
    int fd_;
    RawStation& station_;
  };
  using Answer = std::function<void(Connection&)>;

  explicit RawStation(Answer answer);
  ~RawStation();
  RawStation(const RawStation&) = delete;
  RawStation& operator=(const RawStation&) = delete;

  std::string base_url() const;  // "http://127.0.0.1:{port}"
  int port() const { return port_; }
  // Every request head received so far, bytes as they came.
  std::vector<std::string> heads() const;
  // Blocks until at least `count` request heads have arrived, or release().
  void wait_for_heads(std::size_t count) const;
  void release();

 private:
  void serve();

  Answer answer_;
  int listen_fd_ = -1;
  int port_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> heads_;
  bool released_ = false;
  std::thread thread_;
};

// The head of an HTTP/1.1 answer with a JSON body of `body_length` bytes.
std::string json_head(std::size_t body_length);

}  // namespace tarvox::testing
