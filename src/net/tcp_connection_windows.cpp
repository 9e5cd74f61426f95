/*
 * Opens a TCP connection and moves bytes over it, with the waits bounded by a deadline the caller
 * passes in. Opening resolves the host on a separate thread, then tries the addresses one after
 * another until one connects. The deadline is a point in time and not a length, so the lookup and
 * all attempts share it. The socket stays non-blocking: sending and receiving first wait in select
 * for the time that is left, then make the call. The connection object owns its socket and closes
 * it when destroyed.
 */
#include "net/tcp_connection_windows.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/wtf8.h"

namespace tarvox::net {
namespace {

using Clock = std::chrono::steady_clock;

// Starts Winsock at the first call. The static makes this happen once even with several threads,
// and a failed start is remembered and not tried again.
bool winsock_ready() {
  static const bool ready = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

struct AddressesRelease {
  void operator()(ADDRINFOW* addresses) const { FreeAddrInfoW(addresses); }
};
using Addresses = std::unique_ptr<ADDRINFOW, AddressesRelease>;

// A lookup that outlives its caller when the deadline passes first: the
// thread keeps the shared state alive until the system answers.
struct Lookup {
  // Guards `finished` and `addresses`.
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  // Empty when the lookup failed. If the caller has already left, the list is freed together with
  // this state.
  Addresses addresses;
};

tl::expected<Addresses, TcpFailure> resolve(std::string_view host, std::uint16_t port,
                                            Deadline deadline) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  auto lookup = std::make_shared<Lookup>();
  // GetAddrInfoW takes no time limit, hence the thread. Name and port are captured as copies
  // because the caller may be gone before the answer comes.
  std::thread([lookup, name = platform::to_utf16(host), service = std::to_wstring(port)] {
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    ADDRINFOW* found = nullptr;
    const bool ok = GetAddrInfoW(name.c_str(), service.c_str(), &hints, &found) == 0;
    const std::lock_guard lock(lookup->mutex);
    if (ok) lookup->addresses.reset(found);
    lookup->finished = true;
    lookup->done.notify_all();
  }).detach();
  std::unique_lock lock(lookup->mutex);
  // The predicate covers an answer that came before the wait began, as well as spurious wake-ups.
  if (!lookup->done.wait_until(lock, deadline, [&] { return lookup->finished; })) {
    return tl::unexpected(TcpFailure::TimedOut);
  }
  if (!lookup->addresses) return tl::unexpected(TcpFailure::Failed);
  return std::move(lookup->addresses);
}

// Waits until the socket is ready for `events`; false when the deadline
// passed first, `failed` set when select itself failed.
bool wait_ready(SOCKET socket, bool for_writing, Deadline deadline, bool& failed) {
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
  if (left.count() <= 0) return false;
  fd_set ready;
  FD_ZERO(&ready);
  FD_SET(socket, &ready);
  fd_set broken;
  FD_ZERO(&broken);
  FD_SET(socket, &broken);
  // 1,500,000 microseconds become 1 second and 500,000 microseconds.
  timeval timeout{static_cast<long>(left.count() / 1'000'000),
                  static_cast<long>(left.count() % 1'000'000)};
  const int count = select(0, for_writing ? nullptr : &ready, for_writing ? &ready : nullptr,
                           &broken, &timeout);
  failed = count == SOCKET_ERROR || (count > 0 && FD_ISSET(socket, &broken));
  // A select error is not 0 and so also returns true: callers must look at `failed` before they
  // use the socket.
  return count != 0;
}

// One attempt on one address: a non-blocking connect bounded by the deadline.
tl::expected<SOCKET, TcpFailure> connect_to(const ADDRINFOW& address, Deadline deadline) {
  SOCKET socket = ::socket(address.ai_family, address.ai_socktype, address.ai_protocol);
  if (socket == INVALID_SOCKET) return tl::unexpected(TcpFailure::Failed);
  u_long non_blocking = 1;
  bool failed = ioctlsocket(socket, FIONBIO, &non_blocking) != 0;
  if (!failed && connect(socket, address.ai_addr, static_cast<int>(address.ai_addrlen)) != 0) {
    // WSAEWOULDBLOCK only means that the connect is under way; any other error ends the attempt.
    failed = WSAGetLastError() != WSAEWOULDBLOCK;
    if (!failed && !wait_ready(socket, true, deadline, failed)) {
      closesocket(socket);
      return tl::unexpected(TcpFailure::TimedOut);
    }
  }
  int error = 0;
  int size = sizeof error;
  // Being ready does not prove that the connect succeeded; SO_ERROR holds its result.
  failed = failed || getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error),
                                &size) != 0 || error != 0;
  if (failed) {
    closesocket(socket);
    return tl::unexpected(TcpFailure::Failed);
  }
  return socket;
}

}  // namespace

tl::expected<TcpConnection, TcpFailure> TcpConnection::open(std::string_view host,
                                                            std::uint16_t port, Deadline deadline) {
  if (!winsock_ready()) return tl::unexpected(TcpFailure::Failed);
  auto addresses = resolve(host, port, deadline);
  if (!addresses) return tl::unexpected(addresses.error());
  TcpFailure last = TcpFailure::Failed;
  for (const ADDRINFOW* address = addresses->get(); address != nullptr;
       address = address->ai_next) {
    auto socket = connect_to(*address, deadline);
    if (socket) return TcpConnection(*socket);
    last = socket.error();
    // The deadline is shared, so no later address would have time left.
    if (last == TcpFailure::TimedOut) break;
  }
  return tl::unexpected(last);
}

TcpConnection::TcpConnection(TcpConnection&& other) noexcept : socket_(other.socket_) {
  // Leaves the source nothing to close, so the socket is closed only once.
  other.socket_ = INVALID_SOCKET;
}

TcpConnection::~TcpConnection() {
  if (socket_ != INVALID_SOCKET) closesocket(socket_);
}

tl::expected<void, TcpFailure> TcpConnection::send_all(std::span<const char> bytes,
                                                       Deadline deadline) {
  while (!bytes.empty()) {
    bool failed = false;
    if (!wait_ready(socket_, true, deadline, failed)) return tl::unexpected(TcpFailure::TimedOut);
    const int sent = failed ? SOCKET_ERROR
                            : send(socket_, bytes.data(), static_cast<int>(bytes.size()), 0);
    if (sent == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) {
      return tl::unexpected(TcpFailure::Failed);
    }
    // A send may take only part of the bytes; the rest goes round again. After a failure some
    // bytes may already have been sent.
    if (sent > 0) bytes = bytes.subspan(static_cast<std::size_t>(sent));
  }
  return {};
}

tl::expected<std::size_t, TcpFailure> TcpConnection::receive(std::span<char> into,
                                                             Deadline deadline) {
  for (;;) {
    bool failed = false;
    if (!wait_ready(socket_, false, deadline, failed)) return tl::unexpected(TcpFailure::TimedOut);
    const int received =
        failed ? SOCKET_ERROR : recv(socket_, into.data(), static_cast<int>(into.size()), 0);
    if (received > 0) return static_cast<std::size_t>(received);
    // Zero means that the peer has closed its side. That counts as a failure, so a success carries
    // at least one byte, though often fewer than `into` could hold.
    if (received == 0 || WSAGetLastError() != WSAEWOULDBLOCK) {
      return tl::unexpected(TcpFailure::Failed);
    }
  }
}

}  // namespace tarvox::net
