#include "shell/windows/webview_background.h"

namespace tarvox::shell::windows {
namespace {

COREWEBVIEW2_COLOR opaque(COLORREF colour) {
  return {255, GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

}  // namespace

ComPtr<ICoreWebView2ControllerOptions> options_with_background(
    ICoreWebView2Environment10* environment, COLORREF background) {
  ComPtr<ICoreWebView2ControllerOptions> options;
  if (environment == nullptr ||
      FAILED(environment->CreateCoreWebView2ControllerOptions(options.put()))) {
    return {};
  }
  auto colours = options.as<ICoreWebView2ControllerOptions3>(IID_ICoreWebView2ControllerOptions3);
  if (!colours || FAILED(colours->put_DefaultBackgroundColor(opaque(background)))) return {};
  return options;
}

HRESULT set_background_late(ICoreWebView2Controller* controller, COLORREF background) {
  auto colours = ComPtr<ICoreWebView2Controller>::keep(controller).as<ICoreWebView2Controller2>(
      IID_ICoreWebView2Controller2);
  if (!colours) return S_OK;
  return colours->put_DefaultBackgroundColor(opaque(background));
}

}  // namespace tarvox::shell::windows
