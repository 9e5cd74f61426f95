/*
 * Finds processes below a given one and reads their memory use, all from text files under /proc. A
 * search first takes one snapshot of parent and child pairs, then walks down from the starting pid
 * and reads command names on the way. Nothing is kept between calls, and a process may end at any
 * step.
 */
#include "startup/process_tree.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace tarvox::bench {
namespace {

// A file that cannot be opened gives an empty string, which is how callers notice a process that
// has ended.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The parent from /proc/<pid>/stat: the fourth field, after the command name
// in parentheses (which may itself hold spaces and parentheses).
pid_t parent_of(const std::string& stat) {
  // Searching from the right copes with a name like "a) b": in "12 (a) b) S 7" the rest is " S 7",
  // so the parent is 7.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 1));
  std::string state;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

std::multimap<pid_t, pid_t> children_by_parent() {
  std::multimap<pid_t, pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size()) continue;
    const std::string stat = read_text(entry.path() / "stat");
    if (!stat.empty()) children.emplace(parent_of(stat), pid);
  }
  return children;
}

}  // namespace

std::vector<pid_t> descendants_named(pid_t pid, const std::string& name) {
  const auto children = children_by_parent();
  std::vector<pid_t> found;
  std::vector<pid_t> queue = {pid};
  while (!queue.empty()) {
    const pid_t parent = queue.back();
    queue.pop_back();
    for (auto [it, end] = children.equal_range(parent); it != end; ++it) {
      // Queued whether or not the name matches, so a match below a differently named process is
      // still found.
      queue.push_back(it->second);
      const std::string command = read_text("/proc/" + std::to_string(it->second) + "/comm");
      if (command.starts_with(name)) found.push_back(it->second);
    }
  }
  return found;
}

long resident_kib(pid_t pid) {
  std::istringstream status(read_text("/proc/" + std::to_string(pid) + "/status"));
  std::string line;
  while (std::getline(status, line)) {
    // For "VmRSS:  5120 kB", stol skips the blanks and stops before the unit, giving 5120.
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return 0;
}

}  // namespace tarvox::bench
