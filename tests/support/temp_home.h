#pragma once
// A private temporary directory per test, standing in for the user's home, so
// no test ever touches the real home of the machine.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "storage/locations.h"

namespace tarvox::testing {

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::string& path() const { return path_; }
  // path() joined with `relative` the platform's way (relative kept as written).
  std::string at(const std::string& relative) const;

  // The locations a user with this home and no overrides gets on this system.
  ConfigLocations locations() const;

 private:
  std::string path_;
};

// A path as the core spells it (UTF-8, WTF-8 on Windows) and as the standard
// library opens it; names that are not valid Unicode survive both ways.
std::filesystem::path native_path(const std::string& path);
std::string from_native(const std::filesystem::path& path);

// Raw file helpers for fixtures and assertions (bypassing the guarded I/O).
void write_file(const std::string& path, const std::string& bytes);
std::optional<std::string> read_file(const std::string& path);
// Names of the entries directly inside a directory, sorted.
std::vector<std::string> list_dir(const std::string& directory);

// Everything below a directory: each path relative to it, mapped to the file's
// bytes, or to "<directory>" (links are not followed). Equal snapshots mean
// nothing was created, removed or changed.
std::map<std::string, std::string> tree_snapshot(const std::string& directory);

}  // namespace tarvox::testing
