#pragma once
// Making changes of names durable: a name made, renamed or removed lives in
// its directory, which a power cut can take back until it is flushed.

#include <string>

namespace tarvox::platform {

// Flushes the directory that holds `path` to the disk. True also where the
// file system cannot flush a directory; false on any other failure, opening
// the directory for it included.
bool flush_parent(const std::string& path);

}  // namespace tarvox::platform
