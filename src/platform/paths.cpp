#include "platform/paths.h"

#include <cstddef>

#include "util/utf8.h"

namespace tarvox::platform {
namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

bool is_windows_separator(char c) { return c == '\\' || c == '/'; }
bool is_posix_separator(char c) { return c == '/'; }

using SeparatorTest = bool (*)(char);

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_drive(std::string_view path) {
  return path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':';
}

std::size_t windows_component_end(std::string_view path, std::size_t from) {
  while (from < path.size() && !is_windows_separator(path[from])) ++from;
  return from;
}

std::size_t windows_after_separator(std::string_view path, std::size_t from) {
  return from < path.size() && is_windows_separator(path[from]) ? from + 1 : from;
}

// The leading part of a Windows path that no parent step may remove (drive,
// UNC server and share, verbatim or device prefix, plus the root separator),
// and whether that part makes the path absolute.
struct Anchor {
  std::size_t length = 0;
  bool absolute = false;
};

Anchor windows_anchor(std::string_view path) {
  if (is_drive(path)) {
    const bool rooted = path.size() > 2 && is_windows_separator(path[2]);
    return {rooted ? 3u : 2u, rooted};
  }
  const bool double_separator =
      path.size() >= 2 && is_windows_separator(path[0]) && is_windows_separator(path[1]);
  if (double_separator) {
    const bool verbatim_or_device = path.size() >= 4 && (path[2] == '?' || path[2] == '.') &&
                                    is_windows_separator(path[3]);
    if (verbatim_or_device) {
      return {windows_after_separator(path, windows_component_end(path, 4)), true};
    }
    const std::size_t server_end = windows_component_end(path, 2);
    const std::size_t share_start = windows_after_separator(path, server_end);
    const std::size_t share_end = windows_component_end(path, share_start);
    if (server_end > 2 && share_start > server_end && share_end > share_start) {
      return {windows_after_separator(path, share_end), true};
    }
  }
  return {!path.empty() && is_windows_separator(path[0]) ? 1u : 0u, false};
}

std::size_t posix_anchor_length(std::string_view path) {
  return !path.empty() && is_posix_separator(path[0]) ? 1 : 0;
}

std::string join_with(std::string_view directory, std::string_view relative, char separator,
                      SeparatorTest is_separator) {
  std::string joined(directory);
  if (!joined.empty() && !is_separator(joined.back())) joined += separator;
  joined += relative;
  return joined;
}

std::optional<std::string> parent_with(std::string_view path, std::size_t anchor,
                                       SeparatorTest is_separator) {
  std::size_t end = path.size();
  while (end > anchor && is_separator(path[end - 1])) --end;
  if (end == anchor) return std::nullopt;
  while (end > anchor && !is_separator(path[end - 1])) --end;
  while (end > anchor && is_separator(path[end - 1])) --end;
  if (end == 0) return std::nullopt;
  return std::string(path.substr(0, end));
}

// A form of the path in which equal paths are equal strings: the leading
// separators (at most `max_lead`, so a UNC start stays apart from a root) and
// then the components that matter, each behind one '/'.
std::string comparable(std::string_view path, SeparatorTest is_separator, std::size_t max_lead) {
  std::string out;
  std::size_t lead = 0;
  while (lead < path.size() && is_separator(path[lead])) ++lead;
  out.append(lead < max_lead ? lead : max_lead, '/');
  std::size_t start = lead;
  while (start < path.size()) {
    std::size_t end = start;
    while (end < path.size() && !is_separator(path[end])) ++end;
    const std::string_view component = path.substr(start, end - start);
    if (!component.empty() && component != ".") {
      if (!out.empty() && out.back() != '/') out += '/';
      out += component;
    }
    start = end + 1;
  }
  return out;
}

std::string windows_comparable(std::string_view path) {
  if (!is_drive(path)) return comparable(path, is_windows_separator, 2);
  const bool upper = path[0] >= 'A' && path[0] <= 'Z';
  const char drive = upper ? static_cast<char>(path[0] - 'A' + 'a') : path[0];
  // The root after the drive is kept, so "C:x" and "C:\x" stay different.
  return std::string{drive, ':'} + comparable(path.substr(2), is_windows_separator, 1);
}

}  // namespace

bool windows_is_absolute(std::string_view path) { return windows_anchor(path).absolute; }
bool posix_is_absolute(std::string_view path) { return posix_anchor_length(path) > 0; }

std::string windows_join(std::string_view directory, std::string_view relative) {
  return join_with(directory, relative, '\\', is_windows_separator);
}

std::string posix_join(std::string_view directory, std::string_view relative) {
  return join_with(directory, relative, '/', is_posix_separator);
}

std::optional<std::string> windows_parent(std::string_view path) {
  return parent_with(path, windows_anchor(path).length, is_windows_separator);
}

std::optional<std::string> posix_parent(std::string_view path) {
  return parent_with(path, posix_anchor_length(path), is_posix_separator);
}

bool windows_same_path(std::string_view a, std::string_view b) {
  return windows_comparable(a) == windows_comparable(b);
}

bool posix_same_path(std::string_view a, std::string_view b) {
  return comparable(a, is_posix_separator, 1) == comparable(b, is_posix_separator, 1);
}

std::vector<std::string> windows_split_search_path(std::string_view value) {
  std::vector<std::string> entries(1);
  bool quoted = false;
  for (const char c : value) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      entries.emplace_back();
    } else {
      entries.back() += c;
    }
  }
  return entries;
}

std::vector<std::string> posix_split_search_path(std::string_view value) {
  std::vector<std::string> entries(1);
  for (const char c : value) {
    if (c == ':') {
      entries.emplace_back();
    } else {
      entries.back() += c;
    }
  }
  return entries;
}

bool is_absolute(std::string_view path) {
  return kWindows ? windows_is_absolute(path) : posix_is_absolute(path);
}

std::string join(std::string_view directory, std::string_view relative) {
  return kWindows ? windows_join(directory, relative) : posix_join(directory, relative);
}

std::optional<std::string> parent(std::string_view path) {
  return kWindows ? windows_parent(path) : posix_parent(path);
}

bool same_path(std::string_view a, std::string_view b) {
  return kWindows ? windows_same_path(a, b) : posix_same_path(a, b);
}

std::vector<std::string> split_search_path(std::string_view value) {
  return kWindows ? windows_split_search_path(value) : posix_split_search_path(value);
}

std::vector<std::string> absolute_only(std::vector<std::string> paths) {
  std::vector<std::string> absolute;
  for (std::string& path : paths) {
    if (is_absolute(path)) absolute.push_back(std::move(path));
  }
  return absolute;
}

std::string display(std::string_view path) { return utf8::replace_invalid(path); }

}  // namespace tarvox::platform
