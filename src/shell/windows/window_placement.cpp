#include "shell/windows/window_placement.h"

#include <algorithm>

namespace tarvox::shell::windows {
namespace {

// The outer size around a client area of `width` × `height` logical pixels,
// at the window's DPI with its frame at that DPI.
SIZE outer_size(HWND window, int width, int height) {
  const UINT dpi = ::GetDpiForWindow(window);
  RECT frame = {0, 0, ::MulDiv(width, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI),
                ::MulDiv(height, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI)};
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
  const auto extended = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_EXSTYLE));
  ::AdjustWindowRectExForDpi(&frame, style, FALSE, extended, dpi);
  return {frame.right - frame.left, frame.bottom - frame.top};
}

// Centred; a window larger than the work area keeps its title bar on screen.
int centred(LONG low, LONG high, int size) {
  return std::max(static_cast<int>(low), static_cast<int>(low + (high - low - size) / 2));
}

}  // namespace

RECT initial_placement(HWND window) {
  const SIZE size = outer_size(window, kInnerWidth, kInnerHeight);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& area = monitor.rcWork;
  const int left = centred(area.left, area.right, size.cx);
  const int top = centred(area.top, area.bottom, size.cy);
  return {left, top, left + size.cx, top + size.cy};
}

SIZE minimum_outer_size(HWND window) {
  return outer_size(window, kMinInnerWidth, kMinInnerHeight);
}

}  // namespace tarvox::shell::windows
