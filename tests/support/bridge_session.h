#pragma once
// A `tarvox-connect --stdio` process with a private home, driven one request
// at a time: each call waits for its own reply.

#include <string>
#include <vector>

#include "formats/json/json.h"
#include "support/child_process.h"
#include "support/temp_home.h"

namespace tarvox::testing {

class BridgeSession {
 public:
  // PATH names no directory with client programs unless a test passes one.
  explicit BridgeSession(const TempHome& home, const std::string& path_variable = "/nonexistent");
  // Any bridge: `argv` started with exactly `environment` (the Windows
  // program under Wine, for one).
  BridgeSession(const std::vector<std::string>& argv, const std::vector<std::string>& environment);

  // The whole reply line: {"id", "ok", "result" | "error"}.
  json::Value call(const std::string& command, const json::Value& args);

  // discover_models for the client; the discovery id, or the error message
  // prefixed with "error: ".
  std::string discover(const std::string& client, const std::string& api_key,
                       const std::string& base_url);
  json::Value import(const std::string& discovery_id, const std::vector<std::string>& selected,
                     const std::string& default_model);

  // Every reply line received so far, for checks that span a whole session.
  const std::string& transcript() const { return transcript_; }

  // Ends the input and waits for the bridge to exit; the status as waitpid
  // reports it.
  int finish();

 private:
  ChildProcess child_;
  int next_id_ = 1;
  std::string transcript_;
};

}  // namespace tarvox::testing
