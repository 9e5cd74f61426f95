/*
 * Writes a Url back to text and converts between a list path and its '/'-joined form. serialize
 * joins the stored parts without encoding anything, so they must already be encoded; it takes the
 * path from pathname, which set_pathname reverses for list paths.
 */
#include "formats/url/url.h"

#include <string>

namespace tarvox::url {
namespace {

bool has_authority_credentials(const Url& url) {
  return !url.username.empty() || !url.password.empty();
}

// Without this "/." a host-less path starting with an empty segment would be
// read back as an authority ("web+demo:/.//not-a-host/").
bool needs_path_guard(const Url& url) {
  const auto* segments = std::get_if<std::vector<std::string>>(&url.path);
  return !url.host && segments != nullptr && segments->size() > 1 && segments->front().empty();
}

}  // namespace

std::string pathname(const Url& url) {
  // An opaque path is returned as stored, with no '/' added.
  if (const auto* opaque = std::get_if<std::string>(&url.path)) return *opaque;
  std::string out;
  for (const auto& segment : std::get<std::vector<std::string>>(url.path)) {
    out += '/';
    out += segment;
  }
  return out;
}

std::string serialize(const Url& url) {
  std::string out = url.scheme + ":";
  if (url.host) {
    out += "//";
    if (has_authority_credentials(url)) {
      out += url.username;
      if (!url.password.empty()) out += ":" + url.password;
      out += '@';
    }
    out += *url.host;
    if (url.port) out += ":" + std::to_string(*url.port);
  }
  if (needs_path_guard(url)) out += "/.";
  out += pathname(url);
  // Tests presence, not content: an empty query still writes its '?', as an empty fragment does
  // its '#'.
  if (url.query) out += "?" + *url.query;
  if (url.fragment) out += "#" + *url.fragment;
  return out;
}

void set_pathname(Url& url, std::string_view path) {
  // The leading '/' introduces the first segment; left in, "/a" would split into "" and "a".
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  std::vector<std::string> segments;
  for (;;) {
    const auto slash = path.find('/');
    segments.emplace_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  url.path = std::move(segments);
}

}  // namespace tarvox::url
