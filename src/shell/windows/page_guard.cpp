#include "shell/windows/page_guard.h"

#include "shell/navigation_policy.h"
#include "shell/windows/com_handler.h"
#include "shell/windows/com_string.h"

namespace tarvox::shell::windows {
namespace {

// NavigationStarting for the window and for its frames: both carry the same
// arguments.
HRESULT on_navigation(ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* arguments) {
  LPWSTR uri = nullptr;
  const HRESULT result = arguments->get_Uri(&uri);
  if (FAILED(result)) return result;
  if (may_navigate(NavigationKind::InWindow, take_co_string(uri))) return S_OK;
  return arguments->put_Cancel(TRUE);
}

// Handled with no new window given: window.open returns null and nothing opens.
HRESULT on_new_window(ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* arguments) {
  return arguments->put_Handled(TRUE);
}

HRESULT on_permission(ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* arguments) {
  return arguments->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
}

HRESULT on_download(ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* arguments) {
  return arguments->put_Cancel(TRUE);
}

template <typename Interface, typename Body>
HRESULT add(HRESULT (STDMETHODCALLTYPE ICoreWebView2::*subscribe)(Interface*,
                                                                   EventRegistrationToken*),
            ICoreWebView2* webview, REFIID iid, Body body) {
  EventRegistrationToken token;
  return (webview->*subscribe)(make_handler<Interface>(iid, body).get(), &token);
}

}  // namespace

HRESULT keep_on_page(ICoreWebView2* webview) {
  const HRESULT results[] = {
      add(&ICoreWebView2::add_NavigationStarting, webview,
          IID_ICoreWebView2NavigationStartingEventHandler, on_navigation),
      add(&ICoreWebView2::add_FrameNavigationStarting, webview,
          IID_ICoreWebView2NavigationStartingEventHandler, on_navigation),
      add(&ICoreWebView2::add_NewWindowRequested, webview,
          IID_ICoreWebView2NewWindowRequestedEventHandler, on_new_window),
      add(&ICoreWebView2::add_PermissionRequested, webview,
          IID_ICoreWebView2PermissionRequestedEventHandler, on_permission),
  };
  for (const HRESULT result : results) {
    if (FAILED(result)) return result;
  }
  // Downloads are an ICoreWebView2_4 event; a runtime without it cannot be
  // kept from them and is refused.
  auto downloads = ComPtr<ICoreWebView2>::keep(webview).as<ICoreWebView2_4>(IID_ICoreWebView2_4);
  if (!downloads) return E_NOINTERFACE;
  EventRegistrationToken token;
  return downloads->add_DownloadStarting(
      make_handler<ICoreWebView2DownloadStartingEventHandler>(
          IID_ICoreWebView2DownloadStartingEventHandler, on_download)
          .get(),
      &token);
}

}  // namespace tarvox::shell::windows
