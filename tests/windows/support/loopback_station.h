#pragma once
// A station on 127.0.0.1 for the Windows tests, over Winsock: one connection
// after another, it reads the request head (or a proxy's CONNECT head), keeps
// it, then lets `answer` write to the connection. An answer may hold the
// connection open until the station is released.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarvox::testing {

class LoopbackStation {
 public:
  class Connection {
   public:
    Connection(std::uintptr_t socket, LoopbackStation& station)
        : socket_(socket), station_(station) {}
    void send(std::string_view bytes);
    // Blocks until release() or the station's end.
    void wait_for_release();

   private:
    std::uintptr_t socket_;
    LoopbackStation& station_;
  };
  using Answer = std::function<void(Connection&)>;

  explicit LoopbackStation(Answer answer);
  ~LoopbackStation();
  LoopbackStation(const LoopbackStation&) = delete;
  LoopbackStation& operator=(const LoopbackStation&) = delete;

  std::string base_url() const;  // "http://127.0.0.1:{port}"
  int port() const { return port_; }
  // Every head received so far, bytes as they came.
  std::vector<std::string> heads() const;
  void release();

 private:
  void serve();

  Answer answer_;
  std::uintptr_t listener_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> heads_;
  bool released_ = false;
  std::thread thread_;
};

// The head of an HTTP/1.1 answer with a body of `body_length` bytes.
std::string answer_head(int status, std::size_t body_length);

}  // namespace tarvox::testing
