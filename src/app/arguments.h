#pragma once
// Decoding of the named arguments of each command. Every key is required; a
// missing, extra or wrongly typed key is refused before any handler runs. The
// messages name our keys only, never a value the caller sent. The encoders
// beside them are for the bridge's own callers (the terminal commands, the
// tests), so that what they send is by construction what a decoder reads.

#include "app/records.h"
#include "formats/json/json.h"
#include "util/result.h"

namespace tarvox::app {

// `args` is the object of named arguments: {} for app_status and restore_points.
Status decode_no_arguments(const json::Value& args);
// {"input": DiscoveryInput}
Result<DiscoveryInput> decode_discovery_arguments(const json::Value& args);
// {"input": SelectionInput}
Result<SelectionInput> decode_selection_arguments(const json::Value& args);
// {"client", "reviewId", "overwriteModified"}
Result<RestoreArgs> decode_restore_arguments(const json::Value& args);
// {"client"} or {"discoveryId", "model"}
Result<ConnectionTestInput> decode_connection_test_arguments(const json::Value& args);

json::Value encode_discovery_arguments(const DiscoveryInput& input);
json::Value encode_selection_arguments(const SelectionInput& input);
json::Value encode_restore_arguments(const RestoreArgs& args);
json::Value encode_connection_test_arguments(const ConnectionTestInput& input);

}  // namespace tarvox::app
