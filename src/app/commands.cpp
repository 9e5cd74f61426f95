#include "app/commands.h"

#include <exception>

#include "app/app_status.h"
#include "app/arguments.h"
#include "app/discover_models.h"
#include "app/import_config.h"
#include "app/restore_config.h"
#include "app/restore_points.h"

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

template <class Handler>
Result<PreparedCall> without_arguments(const Handler& handler, AppState& state, RunsOn runs_on,
                                       const json::Value& args) {
  if (auto decoded = decode_no_arguments(args); !decoded) return fail(decoded.error());
  return PreparedCall{runs_on, shielded([&handler, &state] { return handler(state); })};
}

template <class Handler, class Decode>
Result<PreparedCall> with_arguments(const Handler& handler, AppState& state, RunsOn runs_on,
                                    const json::Value& args, Decode decode) {
  auto decoded = decode(args);
  if (!decoded) return fail(decoded.error());
  return PreparedCall{runs_on, shielded([&handler, &state, input = std::move(*decoded)] {
                        return handler(state, input);
                      })};
}

}  // namespace

Result<PreparedCall> CommandTable::prepare(AppState& state, std::string_view command,
                                           const json::Value& args) const {
  if (command == "app_status" && app_status_) {
    return without_arguments(app_status_, state, RunsOn::Worker, args);
  }
  if (command == "discover_models" && discover_models_) {
    return with_arguments(discover_models_, state, RunsOn::Worker, args,
                          decode_discovery_arguments);
  }
  if (command == "import_config" && import_config_) {
    return with_arguments(import_config_, state, RunsOn::MainThread, args,
                          decode_selection_arguments);
  }
  if (command == "restore_points" && restore_points_) {
    return without_arguments(restore_points_, state, RunsOn::MainThread, args);
  }
  if (command == "restore_config" && restore_config_) {
    return with_arguments(restore_config_, state, RunsOn::MainThread, args,
                          decode_restore_arguments);
  }
  return fail(kUnknownCommand);
}

void register_commands(CommandTable& table) {
  // Each module adds its handler here as it lands.
  table.register_app_status(app_status);
  table.register_discover_models(discover_models);
  table.register_import_config(import_config);
  table.register_restore_points(restore_points);
  table.register_restore_config(restore_config);
}

}  // namespace tarvox::app
