#pragma once
// Looks on this machine for one client: installed or not, which version, what
// the user should know, and whether an import would be pointless. Changes
// nothing on disk and never fails: every problem only reduces the answer.

#include "detect/compatibility.h"
#include "platform/platform.h"
#include "storage/client.h"
#include "storage/locations.h"

namespace tarvox {

Compatibility detect_client(platform::Platform& os, const ConfigLocations& locations,
                            Client client);

}  // namespace tarvox
