#pragma once
// The environment a started program gets on Windows.

#include <string>
#include <vector>

namespace tarvox::platform {

// This process's environment plus `extra` (NAME=value), each extra entry
// replacing an inherited variable of the same name in any letter case (Windows
// names ignore case), as the block CreateProcessW takes with
// CREATE_UNICODE_ENVIRONMENT: entries sorted by name ignoring case, each ended
// by a null character, the block by one more.
std::wstring environment_block(const std::vector<std::string>& extra);

}  // namespace tarvox::platform
