#pragma once
// The discover_models command: check the key and the address, fetch the
// station's catalog, and keep the discovery (key included) in the slot for the
// import that follows.

#include "app/app_state.h"
#include "app/commands.h"
#include "app/records.h"

namespace tarvox::app {

// Runs inside the busy gate from start to end, network wait included. The slot
// is emptied first and filled only when the fetch succeeds. The key appears in
// no result and no message.
Reply discover_models(AppState& state, const DiscoveryInput& input);

}  // namespace tarvox::app
