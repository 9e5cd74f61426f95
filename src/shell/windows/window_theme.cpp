#include "shell/windows/window_theme.h"

namespace tarvox::shell::windows {
namespace {

// --bg of the page's light and dark looks (ui/styles.css).
constexpr COLORREF kLightBackground = RGB(0xf6, 0xf7, 0xfa);
constexpr COLORREF kDarkBackground = RGB(0x10, 0x11, 0x15);

// The user's "default app mode"; light when it is not set.
bool apps_use_dark_theme() {
  DWORD light = 1;
  DWORD size = sizeof(light);
  const LSTATUS status = ::RegGetValueW(
      HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
      L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
  return status == ERROR_SUCCESS && light == 0;
}

}  // namespace

COLORREF page_background() {
  return apps_use_dark_theme() ? kDarkBackground : kLightBackground;
}

}  // namespace tarvox::shell::windows
