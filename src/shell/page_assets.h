#pragma once
// The page's files, embedded in the program at build time, and how they are
// served: each with its media type and under one content security policy.

#include <span>
#include <string_view>

namespace tarvox::shell {

// Sent with every asset. The page repeats it in a meta element.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; connect-src 'none'";

struct PageAsset {
  std::string_view path;  // relative to ui/, '/'-separated
  std::string_view bytes;
};

// Every file under ui/, sorted by path. Defined by the source that
// cmake/embed_page_assets.cmake generates; only the window program links it.
std::span<const PageAsset> embedded_page_assets();

// The asset that a page URL names (see asset_path_of), or null.
const PageAsset* find_page_asset(std::span<const PageAsset> assets, std::string_view url);

// The media type by file extension (ASCII letters in any case); text types
// carry charset=utf-8. Unknown extensions are plain bytes.
std::string_view media_type_of(std::string_view path);

}  // namespace tarvox::shell
