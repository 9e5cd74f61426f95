#include "shell/windows/webview_host.h"

#include <shlobj.h>

#include <string>
#include <utility>

#include "platform/wtf8.h"
#include "shell/page_url.h"
#include "shell/windows/com_handler.h"
#include "shell/windows/page_guard.h"
#include "shell/windows/page_resources.h"
#include "shell/windows/startup_failure.h"
#include "shell/windows/webview_settings.h"

namespace tarvox::shell::windows {
namespace {

// %LOCALAPPDATA%\com.tarvox.connect\WebView2: the webview's caches and the
// page's local storage (stations, theme). Never beside the program: the zip
// may be unpacked where the user cannot write. LOCALAPPDATA as the locations
// read it, else the known folder.
std::wstring user_data_folder() {
  std::wstring base(32768, L'\0');
  const DWORD length =
      ::GetEnvironmentVariableW(L"LOCALAPPDATA", base.data(), static_cast<DWORD>(base.size()));
  if (length > 0 && length < base.size()) {
    base.resize(length);
  } else {
    PWSTR known = nullptr;
    if (FAILED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known))) {
      ::CoTaskMemFree(known);
      fail_to_start(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    }
    base = known;
    ::CoTaskMemFree(known);
  }
  return base + L"\\com.tarvox.connect\\WebView2";
}

}  // namespace

void WebViewHost::start(HWND window, const WebViewLoader& loader, COLORREF background,
                        Attach attach) {
  background_ = background;
  attach_ = std::move(attach);
  const std::wstring folder = user_data_folder();
  // No options object: the runtime's defaults, and two instances share one
  // browser process because their (absent) options are identical.
  fail_on_error(loader.create_environment(
      nullptr, folder.c_str(), nullptr,
      make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
          IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
          [this, window](HRESULT result, ICoreWebView2Environment* environment) {
            // Creation errors arrive here even after the call returned S_OK.
            fail_on_error(result);
            fail_on_error(on_environment(window, environment));
            return S_OK;
          })
          .get()));
}

HRESULT WebViewHost::on_environment(HWND window, ICoreWebView2Environment* environment) {
  if (environment == nullptr) return E_POINTER;
  environment_ = ComPtr<ICoreWebView2Environment>::keep(environment);
  return environment->CreateCoreWebView2Controller(
      window, make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                  IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                  [this, window](HRESULT result, ICoreWebView2Controller* controller) {
                    fail_on_error(result);
                    fail_on_error(on_controller(window, controller));
                    return S_OK;
                  })
                  .get());
}

HRESULT WebViewHost::on_controller(HWND window, ICoreWebView2Controller* controller) {
  if (controller == nullptr) return E_POINTER;
  controller_ = ComPtr<ICoreWebView2Controller>::keep(controller);
  // The page's own background until it paints: no white flash.
  if (auto colours = controller_.as<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2)) {
    const COREWEBVIEW2_COLOR colour = {255, GetRValue(background_), GetGValue(background_),
                                       GetBValue(background_)};
    HRESULT result = colours->put_DefaultBackgroundColor(colour);
    if (FAILED(result)) return result;
  }
  // Dropped files would be navigations to file: URLs; none reaches the page.
  if (auto drops = controller_.as<ICoreWebView2Controller4>(IID_ICoreWebView2Controller4)) {
    HRESULT result = drops->put_AllowExternalDrop(FALSE);
    if (FAILED(result)) return result;
  }
  ComPtr<ICoreWebView2> webview;
  HRESULT result = controller->get_CoreWebView2(webview.put());
  if (SUCCEEDED(result)) result = apply_settings(webview.get());
  if (SUCCEEDED(result)) result = keep_on_page(webview.get());
  if (SUCCEEDED(result)) result = serve_page_assets(webview.get(), environment_.get());
  if (FAILED(result)) return result;
  fit(window, ::IsIconic(window) != FALSE);
  focus();
  return attach_(webview.get(), [webview] {
    return webview->Navigate(platform::to_utf16(kStartPage).c_str());
  });
}

void WebViewHost::fit(HWND window, bool minimised) {
  if (!controller_) return;
  controller_->put_IsVisible(minimised ? FALSE : TRUE);
  if (minimised) return;
  RECT client;
  if (::GetClientRect(window, &client)) controller_->put_Bounds(client);
}

void WebViewHost::window_moved() {
  if (controller_) controller_->NotifyParentWindowPositionChanged();
}

void WebViewHost::focus() {
  if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void WebViewHost::close() {
  if (controller_) controller_->Close();
  controller_.reset();
  environment_.reset();
}

}  // namespace tarvox::shell::windows
