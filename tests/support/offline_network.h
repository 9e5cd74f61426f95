#pragma once
// A network of the test's own: a fresh network namespace in which only the
// loopback interface is up, so that the programs a test starts (the real AI
// clients among them) can reach a station on 127.0.0.1 and nothing else.

#include <optional>
#include <string>

namespace tarvox::testing {

// Moves the calling thread, and every thread and process it starts from then
// on, into a new network namespace with loopback up. Threads started earlier
// stay where they were: call this before the station's thread starts. Returns
// why it cannot be done (making a namespace needs root), or none.
std::optional<std::string> enter_offline_network();

}  // namespace tarvox::testing
