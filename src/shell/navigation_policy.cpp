#include "shell/navigation_policy.h"

#include "shell/page_url.h"

namespace tarvox::shell {

bool may_navigate(NavigationKind kind, std::string_view url) {
  return kind == NavigationKind::InWindow && is_page_url(url);
}

}  // namespace tarvox::shell
