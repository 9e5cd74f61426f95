#pragma once
// The few socket calls a test station makes, over POSIX sockets
// (station_socket_posix.cpp) or Winsock (station_socket_windows.cpp): a
// listener on 127.0.0.1 and the connections it takes. Every wait has a limit,
// so a station's thread can notice that it is to stop.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

namespace tarvox::testing {

class StationSocket {
 public:
  // Listening on 127.0.0.1 at a port the system picks; throws when it cannot.
  static StationSocket listen_on_loopback();

  StationSocket() = default;
  ~StationSocket() { close(); }
  StationSocket(StationSocket&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}

  explicit operator bool() const { return handle_ != kNone; }
  int port() const;  // the local port

  // A connection, or nothing when none came within `limit`.
  StationSocket accept(std::chrono::milliseconds limit) const;
  // Bytes received into `buffer`, waiting at most `limit` for the first;
  // 0 at the connection's end, on an error or when nothing came.
  std::size_t receive(std::span<char> buffer, std::chrono::milliseconds limit) const;
  // Sends `bytes` until done, the connection fails, or the peer takes nothing
  // for `limit` (a client that refused the answer stopped reading).
  void send(std::string_view bytes, std::chrono::milliseconds limit) const;

 private:
  // An int file descriptor or a SOCKET (an unsigned pointer-sized integer
  // whose invalid value is all ones): both fit, with the same "none".
  static constexpr std::intptr_t kNone = -1;

  explicit StationSocket(std::intptr_t handle) : handle_(handle) {}
  void close();

  std::intptr_t handle_ = kNone;
};

}  // namespace tarvox::testing
