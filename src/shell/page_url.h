#pragma once
// Where the page lives: its own origin, which only this program serves, so no
// address outside the program can ever be the page. On Linux a scheme of its
// own; WebView2 gets an https origin that the window answers for.

#include <optional>
#include <string_view>

namespace tarvox::shell {

#ifdef _WIN32
// WebView2 serves the page at an https origin whose every request the window
// answers itself. Under .localhost no name is ever looked up (a name that does
// not resolve costs a lookup at every start) and nothing outside the program
// can answer; the origin is the same every run, so local storage persists.
// The origin followed by '/': "https://app.tarvox.localhost.evil/" or
// "https://app.tarvox.localhost:8080/" never match it.
inline constexpr std::string_view kPageRoot = "https://app.tarvox.localhost/";
inline constexpr const char* kStartPage = "https://app.tarvox.localhost/index.html";
#else
inline constexpr const char* kPageScheme = "tarvox";
// The origin followed by '/': "tarvox://app.evil/" or "tarvox://app@x/" never match it.
inline constexpr std::string_view kPageRoot = "tarvox://app/";
inline constexpr const char* kStartPage = "tarvox://app/index.html";
#endif

// Whether `url` (as the webview writes it: scheme in lower case, dot segments
// resolved) names something under the page's own origin.
bool is_page_url(std::string_view url);

// The asset path that a URL under the page's origin names: the path after the
// origin's '/', query and fragment dropped; "index.html" when that is empty.
// None for any other URL.
std::optional<std::string_view> asset_path_of(std::string_view url);

}  // namespace tarvox::shell
