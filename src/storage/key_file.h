#pragma once
// The API key from a file that the user names on the command line, so that the
// key never has to appear among a process's arguments.

#include <string>

#include "platform/platform.h"
#include "util/result.h"

namespace tarvox {

// The file's first line, without its line feed; the key checks come later. A
// failure names the path only, never what the file holds.
Result<std::string> read_key_file(platform::Platform& os, const std::string& path);

}  // namespace tarvox
