#include "shell/windows/browser_keys.h"

#include <array>

#include "shell/windows/com_handler.h"
#include "shell/windows/webview_settings.h"

namespace tarvox::shell::windows {
namespace {

// Chromium's zoom levels, which Ctrl + and Ctrl − step through in a browser.
constexpr std::array<double, 17> kZoomLevels = {0.25, 1.0 / 3, 0.5, 2.0 / 3, 0.75, 0.8,
                                                0.9,  1.0,     1.1, 1.25,    1.5,  1.75,
                                                2.0,  2.5,     3.0, 4.0,     5.0};
// Factors set by the runtime itself (pinch, a stored zoom) may lie between levels.
constexpr double kSameLevel = 0.001;

double next_level(double factor, int direction) {
  if (direction > 0) {
    for (const double level : kZoomLevels) {
      if (level > factor + kSameLevel) return level;
    }
    return kZoomLevels.back();
  }
  for (auto level = kZoomLevels.rbegin(); level != kZoomLevels.rend(); ++level) {
    if (*level < factor - kSameLevel) return *level;
  }
  return kZoomLevels.front();
}

bool held(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

// +1, -1, or 0 for Ctrl 0; nothing for any other key.
bool zoom_direction(UINT key, int& direction) {
  if (!held(VK_CONTROL) || held(VK_MENU)) return false;
  switch (key) {
    case VK_OEM_PLUS:
    case VK_ADD:
      direction = 1;
      return true;
    case VK_OEM_MINUS:
    case VK_SUBTRACT:
      direction = -1;
      return true;
    case '0':
    case VK_NUMPAD0:
      direction = 0;
      return true;
    default:
      return false;
  }
}

bool opens_dev_tools(UINT key) {
  if (!kDeveloperTools) return false;
  return key == VK_F12 || (key == 'I' && held(VK_CONTROL) && held(VK_SHIFT));
}

HRESULT zoom(ICoreWebView2Controller* controller, int direction) {
  double factor = 1.0;
  if (direction != 0) {
    const HRESULT result = controller->get_ZoomFactor(&factor);
    if (FAILED(result)) return result;
    factor = next_level(factor, direction);
  }
  return controller->put_ZoomFactor(factor);
}

HRESULT open_dev_tools(ICoreWebView2Controller* controller) {
  ComPtr<ICoreWebView2> webview;
  const HRESULT result = controller->get_CoreWebView2(webview.put());
  if (FAILED(result)) return result;
  return webview->OpenDevToolsWindow();
}

HRESULT on_key(ICoreWebView2Controller* controller,
               ICoreWebView2AcceleratorKeyPressedEventArgs* arguments) {
  COREWEBVIEW2_KEY_EVENT_KIND kind;
  UINT key = 0;
  HRESULT result = arguments->get_KeyEventKind(&kind);
  if (SUCCEEDED(result)) result = arguments->get_VirtualKey(&key);
  if (FAILED(result)) return result;
  if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN) return S_OK;
  int direction = 0;
  if (zoom_direction(key, direction)) {
    result = zoom(controller, direction);
  } else if (opens_dev_tools(key)) {
    result = open_dev_tools(controller);
  } else {
    return S_OK;
  }
  if (FAILED(result)) return result;
  return arguments->put_Handled(TRUE);
}

}  // namespace

HRESULT give_back_zoom_keys(ICoreWebView2Controller* controller) {
  EventRegistrationToken token;
  return controller->add_AcceleratorKeyPressed(
      make_handler<ICoreWebView2AcceleratorKeyPressedEventHandler>(
          IID_ICoreWebView2AcceleratorKeyPressedEventHandler, on_key)
          .get(),
      &token);
}

}  // namespace tarvox::shell::windows
