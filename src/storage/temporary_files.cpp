#include "storage/temporary_files.h"

#include <set>

#include "platform/paths.h"

namespace tarvox {
namespace {

constexpr std::string_view kNameAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Other programs (Rust's tempfile among them, which the Codex client uses)
// name theirs ".tmp" and six letters: ours must be told apart before removal.
constexpr std::string_view kPrefix = ".tarvox-";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kRandomLength = 6;

std::set<std::string> written_folders(const ConfigLocations& locations) {
  std::set<std::string> folders = {locations.app_dir, recovery_dir(locations)};
  for (const FileKind kind : kAllFileKinds) {
    if (auto folder = platform::parent(path_of(locations, kind))) folders.insert(std::move(*folder));
  }
  return folders;
}

// Only a regular file is ours to remove: read_file refuses everything else
// (directories, pipes, devices) without waiting on it.
bool is_stale(platform::Platform& os, const std::string& path, std::int64_t locked_at) {
  if (os.is_link(path) || !os.read_file(path, 0)) return false;
  const auto metadata = os.metadata(path, nullptr);
  return metadata && metadata->modified_seconds && *metadata->modified_seconds < locked_at;
}

}  // namespace

std::string temporary_name(platform::Platform& os) {
  std::string name(kPrefix);
  for (std::size_t i = 0; i < kRandomLength; ++i) {
    name += kNameAlphabet[os.random_below(static_cast<std::uint32_t>(kNameAlphabet.size()))];
  }
  return name.append(kSuffix);
}

bool is_temporary_name(std::string_view name) {
  if (name.size() != kPrefix.size() + kRandomLength + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix)) {
    return false;
  }
  return name.substr(kPrefix.size(), kRandomLength).find_first_not_of(kNameAlphabet) ==
         std::string_view::npos;
}

void remove_stale_temporaries(platform::Platform& os, const ConfigLocations& locations,
                              std::int64_t locked_at) {
  for (const std::string& folder : written_folders(locations)) {
    if (os.is_link(folder)) continue;
    const auto names = os.list_directory(folder);
    if (!names) continue;
    for (const std::string& name : *names) {
      const std::string path = platform::join(folder, name);
      if (is_temporary_name(name) && is_stale(os, path, locked_at)) (void)os.remove_file(path);
    }
  }
}

}  // namespace tarvox
