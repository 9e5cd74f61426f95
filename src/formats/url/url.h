#pragma once
// The WHATWG URL Standard's basic URL parser for absolute URLs (no base URL),
// with its serialiser. Hosts go through UTS #46 (ICU) as browsers do.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvox::url {

struct Url {
  std::string scheme;  // lowercase, without ':'
  std::string username;  // percent-encoded as stored by the parser
  std::string password;
  // The serialised host: a domain in ASCII, dotted IPv4, "[...]" compressed
  // IPv6, an opaque host, or "" (empty host). None when the URL has no host.
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;  // none when absent or the scheme's default
  // An opaque path (e.g. "mailto:x") or a list of path segments.
  std::variant<std::string, std::vector<std::string>> path;
  std::optional<std::string> query;     // without '?'; "" when the URL ends in '?'
  std::optional<std::string> fragment;  // without '#'; "" when the URL ends in '#'
};

// None when the input is not a valid absolute URL.
std::optional<Url> parse(std::string_view input);

// The href.
std::string serialize(const Url& url);

// The path as the URL serialiser writes it ("/a/b", "/", or the opaque path).
std::string pathname(const Url& url);

// Replaces a list path with the segments of `path`, a serialised path that
// starts with '/' ("/" gives one empty segment). No re-encoding is applied.
void set_pathname(Url& url, std::string_view path);

bool is_special_scheme(std::string_view scheme);

}  // namespace tarvox::url
