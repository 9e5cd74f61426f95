#pragma once
// Where the page lives: its own origin on a scheme that only this program
// serves, so no address outside the program can ever be the page.

#include <optional>
#include <string_view>

namespace tarvox::shell {

inline constexpr const char* kPageScheme = "tarvox";
// The origin followed by '/': "tarvox://app.evil/" or "tarvox://app@x/" never match it.
inline constexpr std::string_view kPageRoot = "tarvox://app/";
inline constexpr const char* kStartPage = "tarvox://app/index.html";

// Whether `url` (as the webview writes it: scheme in lower case, dot segments
// resolved) names something under the page's own origin.
bool is_page_url(std::string_view url);

// The asset path that a URL under the page's origin names: the path after the
// origin's '/', query and fragment dropped; "index.html" when that is empty.
// None for any other URL.
std::optional<std::string_view> asset_path_of(std::string_view url);

}  // namespace tarvox::shell
