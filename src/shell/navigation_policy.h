#pragma once
// The window shows the embedded page and nothing else: every attempt to leave
// it (a link, a form, a script, a dropped file) is refused, and no second
// window is ever opened.

#include <string_view>

namespace tarvox::shell {

enum class NavigationKind {
  InWindow,   // the window (or a frame in it) would load `url`
  NewWindow,  // the page asks for another window
};

bool may_navigate(NavigationKind kind, std::string_view url);

}  // namespace tarvox::shell
