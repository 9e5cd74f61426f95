#pragma once
// The headless bridge: the window's command bridge without the window. One JSON
// request per input line, one JSON reply per line:
//   {"id": <any>, "cmd": "<command>", "args": {<named arguments>}}
//   {"id": <same>, "ok": true, "result": <value>} | {"id": <same>, "ok": false, "error": "<message>"}

#include <istream>
#include <ostream>

#include "app/app_state.h"
#include "app/commands.h"

namespace tarvox::shell {

// Synchronous commands run here, in input order; asynchronous ones on a worker
// pool and may answer out of order. Returns the exit status (0) at end of input
// once every running command has answered. When a reply cannot be written, no
// later request runs and the process ends with status 1 once the running
// commands have finished their work.
int run_stdio_bridge(app::AppState& state, const app::CommandTable& table, std::istream& in,
                      std::ostream& out);

}  // namespace tarvox::shell
