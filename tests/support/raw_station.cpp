#include "support/raw_station.h"

#include <cstdlib>
#include <utility>

namespace tarvox::testing {
namespace {

using namespace std::chrono_literals;

// How often the accepting thread looks whether the station is to stop.
constexpr auto kStopCheck = 50ms;
// A client that sends no head, or stops reading an answer it refused, holds
// the station no longer than these.
constexpr auto kHeadWait = 10s;
constexpr auto kSendWait = 5s;

// What came with the head beyond its end is the body's start.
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

// The Content-Length of a head, 0 when it has none.
std::size_t announced_length(std::string_view head) {
  std::string lower(head);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  const std::size_t at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  return std::strtoul(lower.c_str() + at + 17, nullptr, 10);
}

// Splits what was read into the head and the whole body it announces.
std::pair<std::string, std::string> read_request(const StationSocket& connection) {
  std::string head = read_head(connection);
  const std::size_t end = head.find("\r\n\r\n");
  if (end == std::string::npos) return {head, ""};
  std::string body = head.substr(end + 4);
  head.resize(end + 4);
  const std::size_t length = announced_length(head);
  char buffer[4096];
  while (body.size() < length) {
    const std::size_t got = connection.receive(buffer, kHeadWait);
    if (got == 0) break;
    body.append(buffer, got);
  }
  return {head, body};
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

std::vector<std::string> RawStation::bodies() const {
  const std::lock_guard lock(mutex_);
  return bodies_;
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
    auto [head, body] = read_request(socket);
    {
      const std::lock_guard lock(mutex_);
      heads_.push_back(head);
      bodies_.push_back(body);
      changed_.notify_all();
    }
    Connection connection(socket, *this);
    answer_(connection);
  }
}

std::vector<std::string> header_lines(const std::string& head) {
  std::vector<std::string> lines;
  std::size_t at = head.find("\r\n");
  while (at != std::string::npos) {
    const std::size_t next = head.find("\r\n", at + 2);
    if (next == std::string::npos || next == at + 2) break;
    lines.push_back(head.substr(at + 2, next - at - 2));
    at = next;
  }
  return lines;
}

}  // namespace tarvox::testing
