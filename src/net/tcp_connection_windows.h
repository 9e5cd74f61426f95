#pragma once
// A TCP connection whose every step (name lookup included) ends by a
// deadline, for the TLS check that runs before WinHTTP is given the request.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <tl/expected.hpp>

namespace tarvox::net {

using Deadline = std::chrono::steady_clock::time_point;

enum class TcpFailure { TimedOut, Failed };

class TcpConnection {
 public:
  // `host` is a URL host: a domain, dotted IPv4 or bracketed IPv6.
  static tl::expected<TcpConnection, TcpFailure> open(std::string_view host, std::uint16_t port,
                                                      Deadline deadline);
  TcpConnection(TcpConnection&& other) noexcept;
  TcpConnection& operator=(TcpConnection&&) = delete;
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;
  ~TcpConnection();

  tl::expected<void, TcpFailure> send_all(std::span<const char> bytes, Deadline deadline);
  // At least one byte; the peer closing the connection is a failure.
  tl::expected<std::size_t, TcpFailure> receive(std::span<char> into, Deadline deadline);

 private:
  explicit TcpConnection(std::uintptr_t socket) : socket_(socket) {}
  std::uintptr_t socket_;
};

}  // namespace tarvox::net
