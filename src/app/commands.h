#pragma once
// The command table: the command names, where each runs, how its named
// arguments decode, and the handler that the owning module registers. A
// command without a registered handler does not exist for callers.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "app/records.h"
#include "formats/json/json.h"
#include "util/result.h"

namespace tarvox::app {

enum class RunsOn {
  MainThread,  // synchronous, one at a time, in call order
  Worker,      // asynchronous; may overlap with other commands
};

using Reply = Result<json::Value>;
using StatusHandler = std::function<Reply(AppState&)>;
using DiscoverHandler = std::function<Reply(AppState&, const DiscoveryInput&)>;
using ImportHandler = std::function<Reply(AppState&, const SelectionInput&)>;
using RestoreHandler = std::function<Reply(AppState&, const RestoreArgs&)>;
using ConnectionTestHandler = std::function<Reply(AppState&, const ConnectionTestInput&)>;

// A call whose arguments decoded; running it invokes the handler.
struct PreparedCall {
  RunsOn runs_on = RunsOn::MainThread;
  std::function<Reply()> run;
};

// Decodes a call's arguments into a call ready to run.
using PrepareCall = std::function<Result<PreparedCall>(AppState&, const json::Value&)>;

class CommandTable {
 public:
  void register_app_status(StatusHandler handler);
  void register_discover_models(DiscoverHandler handler);
  void register_import_config(ImportHandler handler);
  void register_restore_points(StatusHandler handler);
  void register_restore_config(RestoreHandler handler);
  void register_test_connection(ConnectionTestHandler handler);

  // Matches the name exactly and decodes the arguments; no handler code runs
  // and no state is touched when either fails.
  Result<PreparedCall> prepare(AppState& state, std::string_view command,
                               const json::Value& args) const;

 private:
  void add(std::string_view command, PrepareCall prepare);

  std::map<std::string, PrepareCall, std::less<>> commands_;
};

// What a caller sees when a handler ends by an unexpected fault instead of a
// message of its own.
inline constexpr const char* kInternalFault = "发生内部错误，请重新打开 Tarvox Connect。";

// Every handler the build contains, registered in one place.
void register_commands(CommandTable& table);

}  // namespace tarvox::app
