#pragma once
// The colour behind the page until it paints: the page's own background for
// the system's light or dark app setting, so no white flash shows first.

#include <windows.h>

namespace tarvox::shell::windows {

COLORREF page_background();

}  // namespace tarvox::shell::windows
