#pragma once
// Making changes of names durable on Windows: creating a directory and
// deleting a file have no write-through flag of their own.

#include <string>

namespace tarvox::platform {

// Flushes the pending changes of names in the directory that holds `path` to
// the disk. True also where the file system cannot flush a directory; false
// on any other failure, opening the directory for it included.
bool flush_parent(const std::string& path);

}  // namespace tarvox::platform
