#include "support/bridge_session.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/arguments.h"

namespace tarvox::testing {
namespace {

// The tests name clients by wire id, as the page does.
Client client_named(const std::string& wire) {
  const auto client = client_from_wire_id(wire);
  if (!client) throw std::invalid_argument("no client is called " + wire);
  return *client;
}

}  // namespace

BridgeSession::BridgeSession(const TempHome& home, const std::string& path_variable)
    : BridgeSession({TARVOX_BINARY, "--stdio"}, {"HOME=" + home.path(), "PATH=" + path_variable}) {}

BridgeSession::BridgeSession(const std::vector<std::string>& argv,
                             const std::vector<std::string>& environment)
    : child_(argv.at(0), {argv.begin() + 1, argv.end()}, environment) {}

json::Value BridgeSession::call(const std::string& command, const json::Value& args) {
  json::Value request = json::Value::object();
  const int id = next_id_++;
  request["id"] = id;
  request["cmd"] = command;
  request["args"] = args;
  child_.write(json::write_compact(request).value() + "\n");
  // Far beyond any command's time: a bridge that hangs fails the test instead.
  const auto line = child_.read_line(std::chrono::seconds(60));
  if (!line) throw std::runtime_error("no reply from the bridge");
  transcript_ += *line + "\n";
  auto reply = json::parse(*line);
  if (!reply || (*reply)["id"] != id) throw std::runtime_error("unexpected reply line");
  return *reply;
}

int BridgeSession::finish() {
  child_.close_stdin();
  return child_.wait();
}

std::string BridgeSession::discover(const std::string& client, const std::string& api_key,
                                    const std::string& base_url) {
  const json::Value reply = call(
      "discover_models", app::encode_discovery_arguments({client_named(client), api_key, base_url}));
  if (!reply["ok"].get<bool>()) return "error: " + reply["error"].get<std::string>();
  return reply["result"]["discoveryId"].get<std::string>();
}

json::Value BridgeSession::import(const std::string& discovery_id,
                                  const std::vector<std::string>& selected,
                                  const std::string& default_model) {
  return call("import_config",
              app::encode_selection_arguments({discovery_id, selected, default_model}));
}

json::Value BridgeSession::restore_point(const std::string& storage_id) {
  const json::Value reply = call("restore_points", json::Value::object());
  EXPECT_TRUE(reply.value("ok", false)) << reply;
  for (const json::Value& point : reply.value("result", json::Value::array())) {
    if (point.value("client", "") == storage_id) return point;
  }
  ADD_FAILURE() << "no restore point for " << storage_id;
  return json::Value::object();
}

json::Value BridgeSession::restore(const std::string& client, const json::Value& point) {
  return call("restore_config",
              app::encode_restore_arguments(
                  {client_named(client), point.at("reviewId").get<std::string>(), false}));
}

}  // namespace tarvox::testing
