#pragma once
// What every subcommand works with: the same application state and command
// table as the window and the bridge, the terminal, and the two outputs —
// standard output for the result only, standard error for everything a
// person reads along the way.

#include <string>
#include <string_view>

#include "app/app_state.h"
#include "app/commands.h"
#include "formats/json/json.h"
#include "platform/platform.h"
#include "shell/cli/record_views.h"
#include "shell/cli/style.h"
#include "shell/cli/terminal.h"
#include "shell/startup.h"

namespace tarvox::shell::cli {

class Session {
 public:
  // Starts the core like every entry point; a failure ends the program
  // through the fatal-error path (its message on standard error, status 1).
  Session();

  platform::Platform& os() { return core_.os(); }
  app::AppState& state() { return core_.state(); }
  const Terminal& terminal() const { return terminal_; }
  const Style& out_style() const { return out_style_; }
  const Style& err_style() const { return err_style_; }

  // Runs a command of the bridge's table on this thread, with the arguments
  // the bridge would decode from a request.
  app::Reply call(std::string_view command, const json::Value& args);

  // The result: compact JSON exactly as the bridge writes it, or text.
  int print_json(const json::Value& value);
  void print(std::string_view text);
  // For the person: progress, summaries, prompts, messages.
  void tell(std::string_view text);

  // A command's reply as the result: the record with --json, else as `view`
  // shows it; a failure's message on standard error. The exit status.
  int report(const app::Reply& reply, bool json, View view);

  // The operation's own message, unchanged, on standard error; status 1.
  int failed(std::string_view message);
  // A usage error on standard error; status 2.
  int usage_error(std::string_view message);

 private:
  Core core_;
  Terminal terminal_;
  Style out_style_;
  Style err_style_;
};

}  // namespace tarvox::shell::cli
