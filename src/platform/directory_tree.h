#pragma once
// Making a directory with every missing parent, durably — the same steps on
// both targets; each side brings how it makes one directory and flushes a
// name.

#include <functional>
#include <optional>
#include <string>

namespace tarvox::platform {

enum class MakeOutcome {
  Exists,         // there before, or made by another writer at the same moment
  Made,           // made by this call
  ParentMissing,  // the directory above does not exist (yet)
  Failed,
};

struct DirectoryMaker {
  std::function<MakeOutcome(const std::string& path)> make_one;
  std::function<std::optional<std::string>(const std::string& path)> parent_of;
  // Puts the name of `path` in its directory on the disk.
  std::function<bool(const std::string& path)> flush_parent;
};

// Makes `path` and the directories missing above it, then flushes the name of
// each one it made, the outermost first: what is later written into a
// directory whose name a power cut took back is lost with it.
bool make_directories_durably(const std::string& path, const DirectoryMaker& maker);

}  // namespace tarvox::platform
