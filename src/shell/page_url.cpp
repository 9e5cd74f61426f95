#include "shell/page_url.h"

namespace tarvox::shell {

bool is_page_url(std::string_view url) { return url.starts_with(kPageRoot); }

std::optional<std::string_view> asset_path_of(std::string_view url) {
  if (!is_page_url(url)) return std::nullopt;
  std::string_view path = url.substr(kPageRoot.size());
  path = path.substr(0, path.find_first_of("?#"));
  return path.empty() ? std::string_view("index.html") : path;
}

}  // namespace tarvox::shell
