#pragma once
// What every test of the real clients starts from: its own offline network
// namespace, a recording station serving `catalog` inside it, a temporary
// home, and the program's terminal interface and the clients run in that home
// with `key`. Failure messages show `key` masked.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/client_station.h"
#include "support/offline_network.h"
#include "support/process.h"
#include "support/real_clients.h"
#include "support/temp_home.h"

namespace tarvox::testing {

class RealClientTest : public ::testing::Test {
 protected:
  RealClientTest(const char* catalog, std::string key) : station_{catalog}, key_(std::move(key)) {}

  void SetUp() override {
    if (auto reason = linux_clients_unavailable(offline_refusal_)) {
      return skip_for(*reason);
    }
  }

  // The terminal interface, the key in its variable.
  ProcessOutput connect(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), TARVOX_BINARY);
    return run_process(
        arguments, {"HOME=" + home_.path(), "PATH=/usr/bin:/bin", "TARVOX_API_KEY=" + key_}, "");
  }

  // A client program in a project folder of the home, for at most
  // `time_limit` seconds.
  ProcessOutput run_client(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& time_limit) const {
    const std::string project = home_.at("project");
    std::filesystem::create_directories(project);
    std::vector<std::string> argv = {"/usr/bin/timeout", "--kill-after=10", time_limit,
                                     "/usr/bin/env",     "-C",              project,
                                     program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = {"HOME=" + home_.path(), "PATH=/usr/bin:/bin"};
    for (const auto& [name, value] : quiet_claude()) environment.push_back(name + "=" + value);
    return run_process(argv, environment, "");
  }

  std::string masked_key(const std::string& text) const { return masked(text, key_); }

  std::string shown(const ProcessOutput& output) const {
    return masked_key("exit " + std::to_string(output.exit_code) + "\nstdout:\n" + output.out +
                      "\nstderr:\n" + output.err);
  }

  // Before the station's thread starts, so that it serves inside the namespace.
  const std::optional<std::string> offline_refusal_ = enter_offline_network();
  ClientStation station_;
  TempHome home_;
  const std::string key_;
};

}  // namespace tarvox::testing
