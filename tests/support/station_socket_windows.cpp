#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "support/station_socket.h"

namespace tarvox::testing {
namespace {

void require(bool condition, const char* what) {
  if (!condition) throw std::runtime_error(std::string("test station: ") + what);
}

// Once for the process; Winsock stays up until it ends.
void start_winsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  require(started, "WSAStartup");
}

// Whether `socket` is ready for reading (or writing) within `limit`.
bool ready(SOCKET socket, bool for_writing, std::chrono::milliseconds limit) {
  fd_set sockets;
  FD_ZERO(&sockets);
  FD_SET(socket, &sockets);
  const long milliseconds = static_cast<long>(limit.count());
  timeval timeout{milliseconds / 1000, (milliseconds % 1000) * 1000};
  return select(0, for_writing ? nullptr : &sockets, for_writing ? &sockets : nullptr, nullptr,
                &timeout) > 0;
}

}  // namespace

StationSocket StationSocket::listen_on_loopback() {
  start_winsock();
  StationSocket listener(static_cast<std::intptr_t>(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)));
  require(bool(listener), "socket");
  const SOCKET raw = static_cast<SOCKET>(listener.handle_);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  require(bind(raw, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
  require(listen(raw, 8) == 0, "listen");
  return listener;
}

int StationSocket::port() const {
  sockaddr_in address{};
  int length = sizeof address;
  getsockname(static_cast<SOCKET>(handle_), reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

StationSocket StationSocket::accept(std::chrono::milliseconds limit) const {
  const SOCKET listener = static_cast<SOCKET>(handle_);
  if (!ready(listener, false, limit)) return {};
  return StationSocket(static_cast<std::intptr_t>(::accept(listener, nullptr, nullptr)));
}

std::size_t StationSocket::receive(std::span<char> buffer, std::chrono::milliseconds limit) const {
  const SOCKET socket = static_cast<SOCKET>(handle_);
  if (!ready(socket, false, limit)) return 0;
  const int got = recv(socket, buffer.data(), static_cast<int>(buffer.size()), 0);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

// Without blocking: under Wine a blocked send is not always woken when the
// client closes.
void StationSocket::send(std::string_view bytes, std::chrono::milliseconds limit) const {
  const SOCKET socket = static_cast<SOCKET>(handle_);
  u_long non_blocking = 1;
  ioctlsocket(socket, FIONBIO, &non_blocking);
  while (!bytes.empty() && ready(socket, true, limit)) {
    const int piece = static_cast<int>(std::min<std::size_t>(bytes.size(), 64 * 1024));
    const int sent = ::send(socket, bytes.data(), piece, 0);
    if (sent == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) continue;
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

void StationSocket::close() {
  if (handle_ == kNone) return;
  const SOCKET socket = static_cast<SOCKET>(handle_);
  shutdown(socket, SD_BOTH);
  closesocket(socket);
  handle_ = kNone;
}

}  // namespace tarvox::testing
