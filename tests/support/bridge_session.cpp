#include "support/bridge_session.h"

#include <stdexcept>

namespace tarvox::testing {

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
  json::Value input = json::Value::object();
  input["client"] = client;
  input["apiKey"] = api_key;
  input["baseUrl"] = base_url;
  json::Value args = json::Value::object();
  args["input"] = input;
  const json::Value reply = call("discover_models", args);
  if (!reply["ok"].get<bool>()) return "error: " + reply["error"].get<std::string>();
  return reply["result"]["discoveryId"].get<std::string>();
}

json::Value BridgeSession::import(const std::string& discovery_id,
                                  const std::vector<std::string>& selected,
                                  const std::string& default_model) {
  json::Value input = json::Value::object();
  input["discoveryId"] = discovery_id;
  input["selectedModels"] = selected;
  input["defaultModel"] = default_model;
  json::Value args = json::Value::object();
  args["input"] = input;
  return call("import_config", args);
}

}  // namespace tarvox::testing
