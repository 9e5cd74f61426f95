#pragma once
// What both transports of the command bridge share: one request is one JSON
// object {"id": <any>, "cmd": "<command>", "args": {<named arguments>}}, one
// reply is {"id": <same>, "ok": true, "result": <value>} or
// {"id": <same>, "ok": false, "error": "<message>"}. The headless bridge reads
// requests from lines of standard input, the window from the page's messages.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "app/commands.h"
#include "shell/worker_pool.h"

namespace tarvox::shell {

// Threads for the asynchronous commands: enough that a second gated command
// meets the busy gate instead of waiting behind the first in a queue.
inline constexpr std::size_t kBridgeWorkerThreads = 4;

// The error of a result that holds text JSON cannot carry (invalid UTF-8).
inline constexpr const char* kUnencodableResult = "结果无法编码为 JSON。";

// Receives one encoded reply (compact JSON, no line feed). Called on the
// calling thread for refusals and synchronous commands, on a worker thread for
// asynchronous ones.
using Answer = std::function<void(std::string reply)>;

// Decodes one request and runs it where the command table says: synchronous
// commands before this returns, asynchronous ones on `workers`. Exactly one
// answer per request; a request that is not such an object is answered with
// id null.
void handle_request(app::AppState& state, const app::CommandTable& table, WorkerPool& workers,
                    std::string_view request, const Answer& answer);

}  // namespace tarvox::shell
