#include "support/raw_station.h"

namespace tarvox::testing {
namespace {

using namespace std::chrono_literals;

// How often the accepting thread looks whether the station is to stop.
constexpr auto kStopCheck = 50ms;
// A client that sends no head, or stops reading an answer it refused, holds
// the station no longer than these.
constexpr auto kHeadWait = 10s;
constexpr auto kSendWait = 5s;

std::string read_head(const StationSocket& connection) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    const std::size_t got = connection.receive(buffer, kHeadWait);
    if (got == 0) break;
    head.append(buffer, got);
  }
  return head;
}

}  // namespace

std::string json_head(std::size_t body_length) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body_length) + "\r\n\r\n";
}

void RawStation::Connection::send(std::string_view bytes) { socket_.send(bytes, kSendWait); }

void RawStation::Connection::wait_for_release() {
  std::unique_lock lock(station_.mutex_);
  station_.changed_.wait(lock, [this] { return station_.released_; });
}

RawStation::RawStation(Answer answer)
    : answer_(std::move(answer)), listener_(StationSocket::listen_on_loopback()) {
  port_ = listener_.port();
  thread_ = std::thread([this] { serve(); });
}

RawStation::~RawStation() {
  release();
  stopping_ = true;
  thread_.join();
}

std::string RawStation::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> RawStation::heads() const {
  const std::lock_guard lock(mutex_);
  return heads_;
}

void RawStation::wait_for_heads(std::size_t count) const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return heads_.size() >= count || released_; });
}

void RawStation::release() {
  const std::lock_guard lock(mutex_);
  released_ = true;
  changed_.notify_all();
}

void RawStation::serve() {
  while (!stopping_) {
    const StationSocket socket = listener_.accept(kStopCheck);
    if (!socket) continue;
    const std::string head = read_head(socket);
    {
      const std::lock_guard lock(mutex_);
      heads_.push_back(head);
      changed_.notify_all();
    }
    Connection connection(socket, *this);
    answer_(connection);
  }
}

}  // namespace tarvox::testing
