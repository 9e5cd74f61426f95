#include "support/temp_home.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/paths.h"
#include "platform/wtf8.h"

namespace tarvox::testing {

namespace fs = std::filesystem;

fs::path native_path(const std::string& path) {
#ifdef _WIN32
  return fs::path(platform::to_utf16(path));
#else
  return fs::path(path);
#endif
}

std::string from_native(const fs::path& path) {
#ifdef _WIN32
  return platform::to_wtf8(path.native());
#else
  return path.native();
#endif
}

TempHome::TempHome() {
  // A fresh name per attempt: creating a directory that already exists fails,
  // so two tests never share one.
  std::random_device seed;
  std::mt19937_64 draw(seed());
  const fs::path base = fs::temp_directory_path();
  for (;;) {
    const fs::path candidate = base / ("tarvox-test-" + std::to_string(draw()));
    if (fs::create_directory(candidate)) {
      path_ = from_native(candidate);
      return;
    }
  }
}

TempHome::~TempHome() {
  std::error_code ignored;
  const fs::path root = native_path(path_);
  // Tests may leave read-only files or directories behind; make them removable.
  for (auto it = fs::recursive_directory_iterator(root, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (!it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(root, ignored);
}

std::string TempHome::at(const std::string& relative) const {
  return platform::join(path_, relative);
}

ConfigLocations TempHome::locations() const {
#ifdef _WIN32
  const std::string local_base = at("AppData/Local");
  const std::string roaming_base = at("AppData/Roaming");
#else
  const std::string local_base = at(".config");
  const std::string roaming_base = local_base;
#endif
  ConfigLocations locations;
  locations.home = path_;
  locations.claude_dir = at(".claude");
  locations.claude_desktop_dir = platform::join(local_base, "Claude");
  locations.claude_3p_dir = platform::join(local_base, "Claude-3p");
  locations.vscode_settings_file = platform::join(roaming_base, "Code/User/settings.json");
  locations.codex_dir = at(".codex");
  locations.app_dir = at(".tarvox-connect");
  return locations;
}

void write_file(const std::string& path, const std::string& bytes) {
  const fs::path native = native_path(path);
  fs::create_directories(native.parent_path());
  std::ofstream out(native, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write fixture " + path);
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(native_path(path), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> list_dir(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(native_path(directory), ignored)) {
    names.push_back(from_native(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::string> tree_snapshot(const std::string& directory) {
  std::map<std::string, std::string> tree;
  const fs::path root = native_path(directory);
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = from_native(fs::relative(entry.path(), root));
    tree[relative] =
        entry.is_directory() ? "<directory>" : read_file(from_native(entry.path())).value_or("");
  }
  return tree;
}

}  // namespace tarvox::testing
