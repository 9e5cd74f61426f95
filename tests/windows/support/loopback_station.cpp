#include "windows/support/loopback_station.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <stdexcept>

namespace tarvox::testing {
namespace {

void require(bool condition, const char* what) {
  if (!condition) throw std::runtime_error(std::string("loopback station: ") + what);
}

// Whether `socket` is ready for reading (or writing) within `milliseconds`.
bool ready(SOCKET socket, bool for_writing, long milliseconds) {
  fd_set sockets;
  FD_ZERO(&sockets);
  FD_SET(socket, &sockets);
  timeval timeout{milliseconds / 1000, (milliseconds % 1000) * 1000};
  return select(0, for_writing ? nullptr : &sockets, for_writing ? &sockets : nullptr, nullptr,
                &timeout) > 0;
}

bool readable(SOCKET socket, long milliseconds) { return ready(socket, false, milliseconds); }

std::string read_head(SOCKET socket) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos && readable(socket, 10'000)) {
    const int got = recv(socket, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    head.append(buffer, static_cast<std::size_t>(got));
  }
  return head;
}

}  // namespace

std::string answer_head(int status, std::size_t body_length) {
  return "HTTP/1.1 " + std::to_string(status) +
         " Answer\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body_length) + "\r\n\r\n";
}

// Without blocking: a client that stops reading (it refused the answer) must
// not hold the station, and under Wine a blocked send is not always woken
// when the client closes.
void LoopbackStation::Connection::send(std::string_view bytes) {
  u_long non_blocking = 1;
  ioctlsocket(socket_, FIONBIO, &non_blocking);
  while (!bytes.empty() && ready(socket_, true, 5'000)) {
    const int piece = static_cast<int>(std::min<std::size_t>(bytes.size(), 64 * 1024));
    const int sent = ::send(socket_, bytes.data(), piece, 0);
    if (sent == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) continue;
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

void LoopbackStation::Connection::wait_for_release() {
  std::unique_lock lock(station_.mutex_);
  station_.changed_.wait(lock, [this] { return station_.released_; });
}

LoopbackStation::LoopbackStation(Answer answer) : answer_(std::move(answer)) {
  WSADATA data;
  require(WSAStartup(MAKEWORD(2, 2), &data) == 0, "WSAStartup");
  const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  require(listener != INVALID_SOCKET, "socket");
  listener_ = listener;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  require(bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0, "bind");
  require(listen(listener, 8) == 0, "listen");
  require(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0,
          "getsockname");
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

LoopbackStation::~LoopbackStation() {
  release();
  stopping_ = true;
  thread_.join();
  closesocket(listener_);
  WSACleanup();
}

std::string LoopbackStation::base_url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> LoopbackStation::heads() const {
  const std::lock_guard lock(mutex_);
  return heads_;
}

void LoopbackStation::release() {
  const std::lock_guard lock(mutex_);
  released_ = true;
  changed_.notify_all();
}

void LoopbackStation::serve() {
  while (!stopping_) {
    if (!readable(listener_, 50)) continue;
    const SOCKET socket = accept(listener_, nullptr, nullptr);
    if (socket == INVALID_SOCKET) continue;
    const std::string head = read_head(socket);
    {
      const std::lock_guard lock(mutex_);
      heads_.push_back(head);
    }
    Connection connection(socket, *this);
    answer_(connection);
    shutdown(socket, SD_BOTH);
    closesocket(socket);
  }
}

}  // namespace tarvox::testing
