#pragma once
// The browser's own keys are off (reload, print, find...), which takes
// keyboard zoom with them: Ctrl + and Ctrl − (main keyboard or keypad) step
// the zoom factor through the browser's own levels and Ctrl 0 resets it, as
// the Linux window does. Debug builds also open the developer tools with F12
// or Ctrl+Shift+I. Every other key goes on as before.

#include <WebView2.h>

namespace tarvox::shell::windows {

HRESULT give_back_zoom_keys(ICoreWebView2Controller* controller);

}  // namespace tarvox::shell::windows
