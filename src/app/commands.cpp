#include "app/commands.h"

#include <exception>

#include "app/app_status.h"
#include "app/arguments.h"
#include "app/discover_models.h"
#include "app/import_config.h"
#include "app/restore_config.h"
#include "app/restore_points.h"
#include "app/test_connection.h"

namespace tarvox::app {
namespace {

constexpr const char* kUnknownCommand = "未知命令。";

// Faults inside a handler never cross into the transport: they become the
// internal-fault message (the guards have already marked their locks broken).
std::function<Reply()> shielded(std::function<Reply()> call) {
  return [call = std::move(call)]() -> Reply {
    try {
      return call();
    } catch (...) {
      return fail(kInternalFault);
    }
  };
}

// An empty handler registers nothing: the command stays unknown.
template <class Handler>
PrepareCall without_arguments(Handler handler, RunsOn runs_on) {
  if (!handler) return nullptr;
  return [handler = std::move(handler), runs_on](AppState& state,
                                                 const json::Value& args) -> Result<PreparedCall> {
    if (auto decoded = decode_no_arguments(args); !decoded) return fail(decoded.error());
    return PreparedCall{runs_on, shielded([handler, &state] { return handler(state); })};
  };
}

template <class Handler, class Decode>
PrepareCall with_arguments(Handler handler, RunsOn runs_on, Decode decode) {
  if (!handler) return nullptr;
  return [handler = std::move(handler), runs_on, decode](
             AppState& state, const json::Value& args) -> Result<PreparedCall> {
    auto decoded = decode(args);
    if (!decoded) return fail(decoded.error());
    return PreparedCall{runs_on, shielded([handler, &state, input = std::move(*decoded)] {
                          return handler(state, input);
                        })};
  };
}

}  // namespace

void CommandTable::register_app_status(StatusHandler handler) {
  add("app_status", without_arguments(std::move(handler), RunsOn::Worker));
}

void CommandTable::register_discover_models(DiscoverHandler handler) {
  add("discover_models",
      with_arguments(std::move(handler), RunsOn::Worker, decode_discovery_arguments));
}

void CommandTable::register_import_config(ImportHandler handler) {
  add("import_config",
      with_arguments(std::move(handler), RunsOn::MainThread, decode_selection_arguments));
}

void CommandTable::register_restore_points(StatusHandler handler) {
  add("restore_points", without_arguments(std::move(handler), RunsOn::MainThread));
}

void CommandTable::register_restore_config(RestoreHandler handler) {
  add("restore_config",
      with_arguments(std::move(handler), RunsOn::MainThread, decode_restore_arguments));
}

void CommandTable::register_test_connection(ConnectionTestHandler handler) {
  add("test_connection",
      with_arguments(std::move(handler), RunsOn::Worker, decode_connection_test_arguments));
}

void CommandTable::add(std::string_view command, PrepareCall prepare) {
  if (prepare) commands_.insert_or_assign(std::string(command), std::move(prepare));
}

Result<PreparedCall> CommandTable::prepare(AppState& state, std::string_view command,
                                           const json::Value& args) const {
  const auto found = commands_.find(command);
  if (found == commands_.end()) return fail(kUnknownCommand);
  return found->second(state, args);
}

void register_commands(CommandTable& table) {
  // Each module adds its handler here as it lands.
  table.register_app_status(app_status);
  table.register_discover_models(discover_models);
  table.register_import_config(import_config);
  table.register_restore_points(restore_points);
  table.register_restore_config(restore_config);
  table.register_test_connection(test_connection);
}

}  // namespace tarvox::app
