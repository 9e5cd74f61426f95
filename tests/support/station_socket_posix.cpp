#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "support/loopback_listener.h"
#include "support/station_socket.h"

namespace tarvox::testing {
namespace {

// Whether `fd` is ready for `events` within `limit`.
bool ready(int fd, short events, std::chrono::milliseconds limit) {
  pollfd entry{fd, events, 0};
  return ::poll(&entry, 1, static_cast<int>(limit.count())) > 0;
}

}  // namespace

StationSocket StationSocket::listen_on_loopback() {
  return StationSocket(::tarvox::testing::listen_on_loopback().fd);
}

int StationSocket::port() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(static_cast<int>(handle_), reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

StationSocket StationSocket::accept(std::chrono::milliseconds limit) const {
  const int fd = static_cast<int>(handle_);
  if (!ready(fd, POLLIN, limit)) return {};
  return StationSocket(::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC));
}

std::size_t StationSocket::receive(std::span<char> buffer, std::chrono::milliseconds limit) const {
  const int fd = static_cast<int>(handle_);
  if (!ready(fd, POLLIN, limit)) return 0;
  const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

void StationSocket::send(std::string_view bytes, std::chrono::milliseconds limit) const {
  const int fd = static_cast<int>(handle_);
  while (!bytes.empty() && ready(fd, POLLOUT, limit)) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

void StationSocket::close() {
  if (handle_ != kNone) ::close(static_cast<int>(handle_));
  handle_ = kNone;
}

}  // namespace tarvox::testing
