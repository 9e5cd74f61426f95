#pragma once
// A station on 127.0.0.1 that speaks raw bytes, in both builds (over
// support/station_socket.h): one connection after another, it reads the
// request head (or a proxy's CONNECT head) and the body its Content-Length
// announces, keeps them, then lets `answer` write to the connection. For exact request checks and for answers that stall or
// never come: an answer may hold its connection open until the station is
// released.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/station_socket.h"

namespace tarvox::testing {

class RawStation {
 public:
  class Connection {
   public:
    Connection(const StationSocket& socket, RawStation& station)
        : socket_(socket), station_(station) {}
    void send(std::string_view bytes);
    // Blocks until release() or the station's end: holds the connection open.
    void wait_for_release();

   private:
    const StationSocket& socket_;
    RawStation& station_;
  };
  using Answer = std::function<void(Connection&)>;

  explicit RawStation(Answer answer);
  ~RawStation();
  RawStation(const RawStation&) = delete;
  RawStation& operator=(const RawStation&) = delete;

  std::string base_url() const;  // "http://127.0.0.1:{port}"
  int port() const { return port_; }
  // Every head received so far, bytes as they came.
  std::vector<std::string> heads() const;
  // The body of each request, "" for one without.
  std::vector<std::string> bodies() const;
  // Blocks until at least `count` heads have arrived, or release().
  void wait_for_heads(std::size_t count) const;
  void release();

 private:
  void serve();

  Answer answer_;
  StationSocket listener_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> heads_;
  std::vector<std::string> bodies_;
  bool released_ = false;
  std::thread thread_;
};

// The head of an HTTP/1.1 answer with a JSON body of `body_length` bytes.
std::string json_head(std::size_t body_length);

// The header lines of a request head, in order, without its request line.
std::vector<std::string> header_lines(const std::string& head);

}  // namespace tarvox::testing
