#pragma once
// The colour behind the page until it paints. Set on a controller that already
// exists, the runtime still shows white first; given in the controller's
// options (ICoreWebView2Environment10, ICoreWebView2ControllerOptions3) it is
// there from the first frame. Runtimes without those options get it on the
// new controller, as before.

#include <windows.h>

#include <WebView2.h>

#include "shell/windows/com_ptr.h"

namespace tarvox::shell::windows {

// Options that carry `background`, or none when the runtime lacks them.
ComPtr<ICoreWebView2ControllerOptions> options_with_background(
    ICoreWebView2Environment10* environment, COLORREF background);

HRESULT set_background_late(ICoreWebView2Controller* controller, COLORREF background);

}  // namespace tarvox::shell::windows
