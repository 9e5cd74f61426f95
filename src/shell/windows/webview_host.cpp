#include "shell/windows/webview_host.h"

#include <shlobj.h>

#include <array>
#include <utility>

#include "platform/wtf8.h"
#include "shell/page_url.h"
#include "shell/windows/browser_keys.h"
#include "shell/windows/com_handler.h"
#include "shell/windows/page_guard.h"
#include "shell/windows/page_resources.h"
#include "shell/windows/startup_failure.h"
#include "shell/windows/webview_background.h"
#include "shell/windows/webview_settings.h"

namespace tarvox::shell::windows {
namespace {

constexpr std::string_view kBrowserEnded = "WebView2 的浏览器进程意外结束。";
constexpr std::string_view kRendererKeepsEnding = "WebView2 的页面进程反复意外结束。";

// Before each new try of a creation that failed in passing.
constexpr std::array<UINT, 3> kRetryDelaysMs = {250, 500, 1000};

// Failures that pass: the data folder still held by an instance that is
// ending ("the requested resource is in use"), a browser process that was
// ended by force ("not in the correct state"), the runtime not found yet
// early at logon.
bool passes(HRESULT error) {
  return error == HRESULT_FROM_WIN32(ERROR_BUSY) ||
         error == HRESULT_FROM_WIN32(ERROR_INVALID_STATE) ||
         error == HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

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
  window_ = window;
  loader_ = &loader;
  background_ = background;
  attach_ = std::move(attach);
  data_folder_ = user_data_folder();
  create_environment();
}

// No options object: the runtime's defaults, and two instances share one
// browser process because their (absent) options are identical.
void WebViewHost::create_environment() {
  const HRESULT result = loader_->create_environment(
      nullptr, data_folder_.c_str(), nullptr,
      make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
          IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
          [this](HRESULT result, ICoreWebView2Environment* environment) {
            if (closed_) return S_OK;
            // Creation errors arrive here even after the call returned S_OK.
            if (SUCCEEDED(result)) result = on_environment(environment);
            if (FAILED(result)) creation_failed(result);
            return S_OK;
          })
          .get());
  if (FAILED(result)) creation_failed(result);
}

HRESULT WebViewHost::on_environment(ICoreWebView2Environment* environment) {
  if (environment == nullptr) return E_POINTER;
  environment_ = ComPtr<ICoreWebView2Environment>::keep(environment);
  return create_controller();
}

HRESULT WebViewHost::create_controller() {
  auto handler = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
      [this](HRESULT result, ICoreWebView2Controller* controller) {
        // The window closed meanwhile: the runtime answers E_ABORT, or a
        // controller that nobody wants any more.
        if (closed_) {
          if (controller != nullptr) controller->Close();
          return S_OK;
        }
        if (SUCCEEDED(result)) result = on_controller(controller);
        if (FAILED(result)) creation_failed(result);
        return S_OK;
      });
  auto later = environment_.as<ICoreWebView2Environment10>(IID_ICoreWebView2Environment10);
  auto options = options_with_background(later.get(), background_);
  background_in_options_ = static_cast<bool>(options);
  if (options) {
    return later->CreateCoreWebView2ControllerWithOptions(window_, options.get(), handler.get());
  }
  return environment_->CreateCoreWebView2Controller(window_, handler.get());
}

HRESULT WebViewHost::on_controller(ICoreWebView2Controller* controller) {
  if (controller == nullptr) return E_POINTER;
  controller_ = ComPtr<ICoreWebView2Controller>::keep(controller);
  HRESULT result = S_OK;
  if (!background_in_options_) result = set_background_late(controller, background_);
  // Dropped files would be navigations to file: URLs; none reaches the page.
  if (auto drops = controller_.as<ICoreWebView2Controller4>(IID_ICoreWebView2Controller4)) {
    if (SUCCEEDED(result)) result = drops->put_AllowExternalDrop(FALSE);
  }
  if (SUCCEEDED(result)) result = controller->get_CoreWebView2(webview_.put());
  if (SUCCEEDED(result)) result = apply_settings(webview_.get());
  if (SUCCEEDED(result)) result = give_back_zoom_keys(controller);
  if (SUCCEEDED(result)) result = keep_on_page(webview_.get());
  if (SUCCEEDED(result)) result = watch_processes();
  if (SUCCEEDED(result)) result = serve_page_assets(webview_.get(), environment_.get());
  if (FAILED(result)) return result;
  fit(::IsIconic(window_) != FALSE);
  focus();
  return attach_(webview_.get(), [this](HRESULT added) { on_script_added(added); });
}

// The page is loaded only once the bridge script is sure to be in it, and
// not at all once the window closed meanwhile.
void WebViewHost::on_script_added(HRESULT added) {
  if (closed_) return;
  if (SUCCEEDED(added)) added = webview_->Navigate(platform::to_utf16(kStartPage).c_str());
  if (FAILED(added)) creation_failed(added);
}

void WebViewHost::creation_failed(HRESULT error) {
  discard();
  if (passes(error) && retries_ < kRetryDelaysMs.size()) {
    retry_pending_ = true;
    ::SetTimer(window_, kRetryTimer, kRetryDelaysMs[retries_++], nullptr);
    return;
  }
  fail(describe_error(error));
}

// A new try starts from a new environment, as the runtime's reference
// recommends after a failed creation.
void WebViewHost::retry() {
  ::KillTimer(window_, kRetryTimer);
  if (!std::exchange(retry_pending_, false) || closed_) return;
  create_environment();
}

HRESULT WebViewHost::watch_processes() {
  EventRegistrationToken token;
  return webview_->add_ProcessFailed(
      make_handler<ICoreWebView2ProcessFailedEventHandler>(
          IID_ICoreWebView2ProcessFailedEventHandler,
          [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* arguments) {
            return on_process_failed(arguments);
          })
          .get(),
      &token);
}

HRESULT WebViewHost::on_process_failed(ICoreWebView2ProcessFailedEventArgs* arguments) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind;
  const HRESULT result = arguments->get_ProcessFailedKind(&kind);
  if (FAILED(result)) return result;
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      fail(std::string(kBrowserEnded));
      return S_OK;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      return act(renderer_.crashed(window_clock()));
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      return act(renderer_.unresponsive(window_clock()));
    default:
      // A helper process (GPU, utility): the browser starts it again itself.
      return S_OK;
  }
}

HRESULT WebViewHost::act(RendererAction action) {
  switch (action) {
    case RendererAction::kReload:
      return webview_->Reload();
    case RendererAction::kAsk:
      attention_.hang = true;
      wake();
      return S_OK;
    case RendererAction::kGiveUp:
      fail(std::string(kRendererKeepsEnding));
      return S_OK;
    default:
      return S_OK;
  }
}

void WebViewHost::answer_hang(bool reload) {
  renderer_.answered();
  if (reload && webview_ && !closed_) webview_->Reload();
}

// The first failure is the one the user is told about.
void WebViewHost::fail(std::string description) {
  if (!attention_.failure) attention_.failure = std::move(description);
  wake();
}

void WebViewHost::wake() const { ::PostMessageW(window_, kAttentionMessage, 0, 0); }

WebViewHost::Attention WebViewHost::take_attention() { return std::exchange(attention_, {}); }

void WebViewHost::fit(bool minimised) {
  if (!controller_) return;
  controller_->put_IsVisible(minimised ? FALSE : TRUE);
  if (minimised) return;
  RECT client;
  if (::GetClientRect(window_, &client)) controller_->put_Bounds(client);
}

void WebViewHost::window_moved() {
  if (controller_) controller_->NotifyParentWindowPositionChanged();
}

void WebViewHost::focus() {
  if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void WebViewHost::discard() {
  if (controller_) controller_->Close();
  webview_.reset();
  controller_.reset();
  environment_.reset();
}

void WebViewHost::close() {
  closed_ = true;
  ::KillTimer(window_, kRetryTimer);
  discard();
}

}  // namespace tarvox::shell::windows
