#include "support/fake_station.h"

#include <stdexcept>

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

}  // namespace tarvox::testing
