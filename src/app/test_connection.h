#pragma once
// The test_connection command: one short request in the client's own
// protocol, to the station the client is configured with now or that a
// discovery found, answered in the terms of the cause when it fails.

#include "app/app_state.h"
#include "app/commands.h"
#include "app/records.h"

namespace tarvox::app {

// Runs inside the busy gate from start to end, network wait included, so it
// never overlaps an import or a restore. The key appears in no result and no
// message; the discovery stays in the slot.
Reply test_connection(AppState& state, const ConnectionTestInput& input);

}  // namespace tarvox::app
