#pragma once
// The window's size and place in physical pixels at its DPI: the inner
// (client) size of 740 × 800 logical pixels, centred on its monitor's work
// area, and the smallest outer size that keeps 380 × 620 inside.

#include <windows.h>

namespace tarvox::shell::windows {

inline constexpr int kInnerWidth = 740;
inline constexpr int kInnerHeight = 800;
inline constexpr int kMinInnerWidth = 380;
inline constexpr int kMinInnerHeight = 620;

// The outer rectangle for the window's first showing, on the monitor it is on.
RECT initial_placement(HWND window);

// The outer size whose client area is the minimum inner size at the window's DPI.
SIZE minimum_outer_size(HWND window);

}  // namespace tarvox::shell::windows
