#include "support/fake_station.h"

#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "support/loopback_listener.h"
#include "support/self_signed.h"

namespace tarvox::testing {
namespace {

void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

std::unique_ptr<httplib::Server> make_server(FakeStation::Transport transport) {
  if (transport == FakeStation::Transport::Http) return std::make_unique<httplib::Server>();
  const SelfSigned made = make_self_signed();
  // The server context takes its own references to both.
  auto server = std::make_unique<httplib::SSLServer>(made.certificate.get(), made.key.get());
  require(server->is_valid(), "SSLServer");
  return server;
}

}  // namespace

FakeStation::FakeStation(Transport transport)
    : server_(make_server(transport)), scheme_(transport == Transport::Http ? "http" : "https") {
  server_->set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
    ++requests_;
    return httplib::Server::HandlerResponse::Unhandled;
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  require(port_ > 0, "bind");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() before the accept loop runs would be lost.
  while (!server_->is_running()) std::this_thread::yield();
}

FakeStation::~FakeStation() {
  server_->stop();
  thread_.join();
}

std::string FakeStation::base_url() const {
  return scheme_ + "://127.0.0.1:" + std::to_string(port_);
}

void serve_catalog(httplib::Server& routes, const std::string& path, std::string body) {
  routes.Get(path, [body = std::move(body)](const httplib::Request&, httplib::Response& response) {
    response.set_content(body, "application/json");
  });
}

std::string json_head(std::size_t body_length) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body_length) + "\r\n\r\n";
}

void RawStation::Connection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

void RawStation::Connection::wait_for_release() {
  std::unique_lock lock(station_.mutex_);
  station_.changed_.wait(lock, [this] { return station_.released_; });
}

RawStation::RawStation(Answer answer) : answer_(std::move(answer)) {
  const LoopbackListener listener = listen_on_loopback();
  listen_fd_ = listener.fd;
  port_ = listener.port;
  thread_ = std::thread([this] { serve(); });
}

RawStation::~RawStation() {
  release();
  // Wakes the accept call; the loop then ends.
  ::shutdown(listen_fd_, SHUT_RDWR);
  thread_.join();
  ::close(listen_fd_);
}

std::string RawStation::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> RawStation::heads() const {
  std::lock_guard lock(mutex_);
  return heads_;
}

void RawStation::wait_for_heads(std::size_t count) const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return heads_.size() >= count || released_; });
}

void RawStation::release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  changed_.notify_all();
}

void RawStation::serve() {
  for (;;) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      head.append(buffer, static_cast<std::size_t>(got));
    }
    {
      std::lock_guard lock(mutex_);
      heads_.push_back(head);
      changed_.notify_all();
    }
    Connection connection(fd, *this);
    answer_(connection);
    ::close(fd);
  }
}

}  // namespace tarvox::testing
