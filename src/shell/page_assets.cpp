#include "shell/page_assets.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

#include "shell/page_url.h"

namespace tarvox::shell {
namespace {

constexpr std::string_view kBytes = "application/octet-stream";

// Module scripts are refused unless served with a JavaScript media type.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kMediaTypes = {{
    {"css", "text/css; charset=utf-8"},
    {"gif", "image/gif"},
    {"html", "text/html; charset=utf-8"},
    {"ico", "image/x-icon"},
    {"jpg", "image/jpeg"},
    {"js", "text/javascript; charset=utf-8"},
    {"json", "application/json"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"png", "image/png"},
    {"svg", "image/svg+xml"},
    {"webp", "image/webp"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
}};

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

const PageAsset* find_page_asset(std::span<const PageAsset> assets, std::string_view url) {
  const auto path = asset_path_of(url);
  if (!path) return nullptr;
  const auto found = std::find_if(assets.begin(), assets.end(),
                                  [&](const PageAsset& asset) { return asset.path == *path; });
  return found == assets.end() ? nullptr : &*found;
}

std::string_view media_type_of(std::string_view path) {
  const auto name_start = path.find_last_of('/') + 1;  // npos + 1 == 0
  const auto dot = path.find_last_of('.');
  if (dot == std::string_view::npos || dot < name_start) return kBytes;
  const std::string extension = lower_ascii(path.substr(dot + 1));
  for (const auto& [known, media_type] : kMediaTypes) {
    if (known == extension) return media_type;
  }
  return kBytes;
}

}  // namespace tarvox::shell
