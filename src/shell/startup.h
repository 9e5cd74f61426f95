#pragma once
// The one way every entry point starts the core — the Linux program, the
// bridge, the terminal interface, the Windows window: this machine's platform,
// the locations resolved, the application state and the command table. Each
// entry point brings only its own way of showing a fatal message.

#include "app/app_state.h"
#include "app/commands.h"
#include "platform/platform.h"
#include "shell/fatal_error.h"

namespace tarvox::shell {

class Core {
 public:
  // Locations that cannot be resolved end the program the fatal way, shown
  // with `show` when the entry point has a person in front of a window.
  explicit Core(ShowFatalMessage show = nullptr);
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  platform::Platform& os() { return os_; }
  app::AppState& state() { return state_; }
  const app::CommandTable& table() const { return table_; }

 private:
  platform::SystemPlatform os_;
  app::AppState state_;
  app::CommandTable table_;
};

}  // namespace tarvox::shell
