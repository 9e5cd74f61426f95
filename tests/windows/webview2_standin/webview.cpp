#include "webview.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "event_args.h"
#include "page_player.h"
#include "ui_thread.h"
#include "web_resources.h"

namespace tarvox::standin {

// ---- settings ---------------------------------------------------------------

class Settings : public Object {
 public:
  Settings();
  // WebView2's defaults: everything on, but nothing the host turned off.
  std::map<std::string, BOOL> values;

  HRESULT put(const char* name, BOOL value) {
    record({{"event", "setting"}, {"name", name}, {"value", value != FALSE}});
    values[name] = value;
    return S_OK;
  }
  HRESULT get(const char* name, BOOL* value) const {
    const auto found = values.find(name);
    *value = found == values.end() ? TRUE : found->second;
    return S_OK;
  }
};

namespace {

#define TARVOX_STANDIN_SETTING(table, Name)                   \
  table.put_##Name = [](auto* face, BOOL value) -> HRESULT {  \
    return self<Settings>(face).put(#Name, value);            \
  };                                                          \
  table.get_##Name = [](auto* face, BOOL* value) -> HRESULT { \
    return self<Settings>(face).get(#Name, value);            \
  }

const ICoreWebView2Settings9Vtbl kSettingsTable = [] {
  auto table = unimplemented_table<ICoreWebView2Settings9Vtbl>();
  TARVOX_STANDIN_SETTING(table, IsScriptEnabled);
  TARVOX_STANDIN_SETTING(table, IsWebMessageEnabled);
  TARVOX_STANDIN_SETTING(table, AreDefaultScriptDialogsEnabled);
  TARVOX_STANDIN_SETTING(table, IsStatusBarEnabled);
  TARVOX_STANDIN_SETTING(table, AreDevToolsEnabled);
  TARVOX_STANDIN_SETTING(table, AreDefaultContextMenusEnabled);
  TARVOX_STANDIN_SETTING(table, AreHostObjectsAllowed);
  TARVOX_STANDIN_SETTING(table, IsZoomControlEnabled);
  TARVOX_STANDIN_SETTING(table, IsBuiltInErrorPageEnabled);
  TARVOX_STANDIN_SETTING(table, AreBrowserAcceleratorKeysEnabled);
  TARVOX_STANDIN_SETTING(table, IsPasswordAutosaveEnabled);
  TARVOX_STANDIN_SETTING(table, IsGeneralAutofillEnabled);
  TARVOX_STANDIN_SETTING(table, IsPinchZoomEnabled);
  TARVOX_STANDIN_SETTING(table, IsSwipeNavigationEnabled);
  TARVOX_STANDIN_SETTING(table, IsReputationCheckingRequired);
  TARVOX_STANDIN_SETTING(table, IsNonClientRegionSupportEnabled);
  return table;
}();

#undef TARVOX_STANDIN_SETTING

}  // namespace

Settings::Settings()
    : Object(
          &kSettingsTable,
          {&IID_ICoreWebView2Settings, &IID_ICoreWebView2Settings2, &IID_ICoreWebView2Settings3,
           &IID_ICoreWebView2Settings4, &IID_ICoreWebView2Settings5, &IID_ICoreWebView2Settings6,
           &IID_ICoreWebView2Settings7, &IID_ICoreWebView2Settings8, &IID_ICoreWebView2Settings9}) {
  add_ref();
}

bool setting(const WebView& webview, const std::string& name) {
  BOOL value = FALSE;
  webview.settings->get(name.c_str(), &value);
  return value != FALSE;
}

// ---- webview ----------------------------------------------------------------

namespace {

// WebView2 refuses calls from any thread but the one that made it.
#define TARVOX_STANDIN_ON_UI_THREAD(method)                  \
  if (!on_ui_thread()) {                                     \
    record({{"event", "wrong-thread"}, {"method", method}}); \
    return RPC_E_WRONG_THREAD;                               \
  }

// After the controller's Close every method of the webview fails.
#define TARVOX_STANDIN_WEBVIEW_OPEN(face, method)                \
  TARVOX_STANDIN_ON_UI_THREAD(method);                           \
  if (self<WebView>(face).closed) {                              \
    record({{"event", "call-after-close"}, {"method", method}}); \
    return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);              \
  }

#define TARVOX_STANDIN_EVENT(table, Name)                                                      \
  table.add_##Name = [](auto* face, auto* handler, EventRegistrationToken* token) -> HRESULT { \
    return self<WebView>(face).subscribe(#Name, handler, token);                               \
  };                                                                                           \
  table.remove_##Name = [](auto* face, EventRegistrationToken token) -> HRESULT {              \
    return self<WebView>(face).unsubscribe(#Name, token);                                      \
  }

// '*' stands for any run of characters, as in WebView2's filters.
bool matches(const wchar_t* pattern, const wchar_t* text) {
  if (*pattern == L'\0') return *text == L'\0';
  if (*pattern == L'*')
    return matches(pattern + 1, text) || (*text != L'\0' && matches(pattern, text + 1));
  return *pattern == *text && matches(pattern + 1, text + 1);
}

const ICoreWebView2_22Vtbl kWebViewTable = [] {
  auto table = unimplemented_table<ICoreWebView2_22Vtbl>();
  table.get_Settings = [](auto* face, ICoreWebView2Settings** settings) -> HRESULT {
    TARVOX_STANDIN_WEBVIEW_OPEN(face, "get_Settings");
    *settings = self<WebView>(face).settings->template give<ICoreWebView2Settings>();
    return S_OK;
  };
  table.get_Source = [](auto* face, LPWSTR* uri) -> HRESULT {
    return give_string(self<WebView>(face).source, uri);
  };
  table.Navigate = [](auto* face, LPCWSTR uri) -> HRESULT {
    TARVOX_STANDIN_WEBVIEW_OPEN(face, "Navigate");
    WebView& webview = self<WebView>(face);
    const std::wstring address = wide_or_empty(uri);
    record({{"event", "navigate"}, {"uri", utf8(address)}});
    webview.add_ref();
    later([&webview, address] {
      webview.load(address);
      webview.release();
    });
    return S_OK;
  };
  table.NavigateToString = [](auto*, LPCWSTR html) -> HRESULT {
    record({{"event", "navigate-to-string"}, {"bytes", wcslen(html)}});
    return S_OK;
  };
  table.Reload = [](auto* face) -> HRESULT {
    TARVOX_STANDIN_WEBVIEW_OPEN(face, "Reload");
    WebView& webview = self<WebView>(face);
    record({{"event", "reload"}});
    reload_requested();
    webview.add_ref();
    later([&webview] {
      webview.load(webview.source);
      webview.release();
    });
    return S_OK;
  };
  table.AddScriptToExecuteOnDocumentCreated =
      [](auto* face, LPCWSTR script,
         ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) -> HRESULT {
    TARVOX_STANDIN_WEBVIEW_OPEN(face, "AddScriptToExecuteOnDocumentCreated");
    WebView& webview = self<WebView>(face);
    webview.scripts.push_back(wide_or_empty(script));
    const std::wstring id = std::to_wstring(webview.scripts.size());
    record({{"event", "script-added"}, {"id", utf8(id)}, {"script", utf8(webview.scripts.back())}});
    if (page_script().close_during == "script") {
      record({{"event", "closing"}});
      close_host_windows();
    }
    if (handler != nullptr) {
      handler->lpVtbl->AddRef(handler);
      later([handler, id] {
        handler->lpVtbl->Invoke(handler, S_OK, id.c_str());
        handler->lpVtbl->Release(handler);
      });
    }
    return S_OK;
  };
  table.ExecuteScript = [](auto*, LPCWSTR script,
                           ICoreWebView2ExecuteScriptCompletedHandler*) -> HRESULT {
    record({{"event", "execute-script"}, {"script", utf8(wide_or_empty(script))}});
    return E_NOTIMPL;
  };
  table.PostWebMessageAsJson = [](auto* face, LPCWSTR json) -> HRESULT {
    TARVOX_STANDIN_WEBVIEW_OPEN(face, "PostWebMessageAsJson");
    self<WebView>(face).post_reply(wide_or_empty(json), true);
    return S_OK;
  };
  table.PostWebMessageAsString = [](auto* face, LPCWSTR text) -> HRESULT {
    TARVOX_STANDIN_WEBVIEW_OPEN(face, "PostWebMessageAsString");
    self<WebView>(face).post_reply(wide_or_empty(text), false);
    return S_OK;
  };
  table.AddHostObjectToScript = [](auto*, LPCWSTR name, VARIANT*) -> HRESULT {
    record({{"event", "host-object"}, {"name", utf8(wide_or_empty(name))}});
    return S_OK;
  };
  table.OpenDevToolsWindow = [](auto*) -> HRESULT {
    record({{"event", "devtools-opened"}});
    return S_OK;
  };
  table.AddWebResourceRequestedFilter = [](auto* face, LPCWSTR uri,
                                           COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) -> HRESULT {
    TARVOX_STANDIN_WEBVIEW_OPEN(face, "AddWebResourceRequestedFilter");
    self<WebView>(face).add_filter(uri, context);
    return S_OK;
  };
  table.AddWebResourceRequestedFilterWithRequestSourceKinds =
      [](auto* face, LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
         COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) -> HRESULT {
    TARVOX_STANDIN_WEBVIEW_OPEN(face, "AddWebResourceRequestedFilterWithRequestSourceKinds");
    self<WebView>(face).add_filter(uri, context, kinds);
    return S_OK;
  };
  table.get_Environment = [](auto* face, ICoreWebView2Environment** environment) -> HRESULT {
    *environment = self<WebView>(face).environment.template give<ICoreWebView2Environment>();
    return S_OK;
  };
  TARVOX_STANDIN_EVENT(table, NavigationStarting);
  TARVOX_STANDIN_EVENT(table, ContentLoading);
  TARVOX_STANDIN_EVENT(table, SourceChanged);
  TARVOX_STANDIN_EVENT(table, HistoryChanged);
  TARVOX_STANDIN_EVENT(table, NavigationCompleted);
  TARVOX_STANDIN_EVENT(table, FrameNavigationStarting);
  TARVOX_STANDIN_EVENT(table, FrameNavigationCompleted);
  TARVOX_STANDIN_EVENT(table, ScriptDialogOpening);
  TARVOX_STANDIN_EVENT(table, PermissionRequested);
  TARVOX_STANDIN_EVENT(table, ProcessFailed);
  TARVOX_STANDIN_EVENT(table, WebMessageReceived);
  TARVOX_STANDIN_EVENT(table, NewWindowRequested);
  TARVOX_STANDIN_EVENT(table, DocumentTitleChanged);
  TARVOX_STANDIN_EVENT(table, ContainsFullScreenElementChanged);
  TARVOX_STANDIN_EVENT(table, WebResourceRequested);
  TARVOX_STANDIN_EVENT(table, WindowCloseRequested);
  TARVOX_STANDIN_EVENT(table, DOMContentLoaded);
  TARVOX_STANDIN_EVENT(table, DownloadStarting);
  TARVOX_STANDIN_EVENT(table, ContextMenuRequested);
  TARVOX_STANDIN_EVENT(table, ServerCertificateErrorDetected);
  TARVOX_STANDIN_EVENT(table, BasicAuthenticationRequested);
  TARVOX_STANDIN_EVENT(table, LaunchingExternalUriScheme);
  return table;
}();

}  // namespace

WebView::WebView(Object& owner, HWND parent)
    : Object(&kWebViewTable, {&IID_ICoreWebView2,    &IID_ICoreWebView2_2,  &IID_ICoreWebView2_3,
                              &IID_ICoreWebView2_4,  &IID_ICoreWebView2_5,  &IID_ICoreWebView2_6,
                              &IID_ICoreWebView2_7,  &IID_ICoreWebView2_8,  &IID_ICoreWebView2_9,
                              &IID_ICoreWebView2_10, &IID_ICoreWebView2_11, &IID_ICoreWebView2_12,
                              &IID_ICoreWebView2_13, &IID_ICoreWebView2_14, &IID_ICoreWebView2_15,
                              &IID_ICoreWebView2_16, &IID_ICoreWebView2_17, &IID_ICoreWebView2_18,
                              &IID_ICoreWebView2_19, &IID_ICoreWebView2_20, &IID_ICoreWebView2_21,
                              &IID_ICoreWebView2_22}),
      environment(owner),
      settings(new Settings()),
      parent_(parent) {
  environment.add_ref();
}

WebView::~WebView() {
  settings->release();
  environment.release();
}

HRESULT WebView::subscribe(const char* event, void* handler, EventRegistrationToken* token) {
  if (handler == nullptr || token == nullptr) return E_POINTER;
  static_cast<IUnknown*>(handler)->lpVtbl->AddRef(static_cast<IUnknown*>(handler));
  token->value = next_token_++;
  handlers_[event][token->value] = handler;
  record({{"event", "subscribed"}, {"name", event}});
  return S_OK;
}

HRESULT WebView::unsubscribe(const char* event, EventRegistrationToken token) {
  auto& handlers = handlers_[event];
  const auto found = handlers.find(token.value);
  if (found == handlers.end()) return S_OK;
  static_cast<IUnknown*>(found->second)->lpVtbl->Release(static_cast<IUnknown*>(found->second));
  handlers.erase(found);
  record({{"event", "unsubscribed"}, {"name", event}});
  return S_OK;
}

void WebView::add_filter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                         COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) {
  filters.push_back({wide_or_empty(uri), context, kinds});
  record({{"event", "filter"},
          {"uri", utf8(filters.back().uri)},
          {"context", static_cast<int>(context)},
          {"source_kinds", static_cast<unsigned>(kinds)}});
}

void WebView::post_reply(const std::wstring& text, bool is_json) {
  record({{"event", "reply"}, {"as", is_json ? "json" : "string"}, {"text", utf8(text)}});
  // A reply posted as a string reaches the page as that string; the bridge
  // script parses it. One posted as JSON arrives as the value itself.
  Json reply = Json::parse(utf8(text), nullptr, false);
  if (is_json && reply.is_string()) reply = Json::parse(reply.get<std::string>(), nullptr, false);
  reply_posted(reply);
}

void WebView::load(const std::wstring& uri) {
  if (navigation_starting(uri, "NavigationStarting")) return;
  source = uri;
  add_ref();
  request(uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT, [this] {
    NavigationCompletedArgs* completed = new NavigationCompletedArgs(true, next_navigation_ - 1);
    completed->add_ref();
    raise<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2NavigationCompletedEventArgs>(
        "NavigationCompleted", *completed);
    completed->release();
    if (!std::exchange(page_started_, true)) play_page_script(*this);
    release();
  });
}

void WebView::request(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                      std::function<void()> then,
                      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS source) {
  bool filtered = false;
  for (const Filter& filter : filters) {
    const bool context_matches =
        filter.context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || filter.context == context;
    const bool source_matches = (filter.kinds & source) != 0;
    filtered = filtered ||
               (context_matches && source_matches && matches(filter.uri.c_str(), uri.c_str()));
  }
  auto* args = new ResourceRequest(uri, context, [then = std::move(then)](Json outcome) {
    outcome["event"] = "response";
    record(outcome);
    then();
  });
  args->add_ref();
  if (filtered) {
    raise<ICoreWebView2WebResourceRequestedEventHandler,
          ICoreWebView2WebResourceRequestedEventArgs>("WebResourceRequested", *args);
  }
  args->handlers_ran();
  args->release();
}

bool WebView::navigation_starting(const std::wstring& uri, const char* event) {
  auto* args = new NavigationStartingArgs(uri, next_navigation_++);
  args->add_ref();
  raise<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2NavigationStartingEventArgs>(
      event, *args);
  const bool cancelled = args->cancel != FALSE;
  record({{"event", event}, {"uri", utf8(uri)}, {"cancelled", cancelled}});
  args->release();
  return cancelled;
}

void WebView::new_window(const std::wstring& uri) {
  auto* args = new NewWindowRequestedArgs(uri);
  args->add_ref();
  raise<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2NewWindowRequestedEventArgs>(
      "NewWindowRequested", *args);
  // Unhandled with no webview given, WebView2 opens the popup itself.
  record({{"event", "new-window"},
          {"uri", utf8(uri)},
          {"handled", args->handled != FALSE},
          {"new_window_given", args->new_window != nullptr},
          {"popup_opened", args->handled == FALSE && args->new_window == nullptr}});
  args->release();
}

void WebView::web_message(const std::wstring& from, const std::wstring& text, bool is_string) {
  // With web messages off, postMessage does not exist for the page.
  if (!setting(*this, "IsWebMessageEnabled")) {
    record({{"event", "message-not-delivered"}, {"why", "IsWebMessageEnabled is false"}});
    return;
  }
  record(
      {{"event", "message"}, {"source", utf8(from)}, {"text", utf8(text)}, {"string", is_string}});
  auto* args = new WebMessageArgs(from, text, is_string);
  args->add_ref();
  raise<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2WebMessageReceivedEventArgs>(
      "WebMessageReceived", *args);
  args->release();
}

void WebView::process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  record({{"event", "process-failed"}, {"kind", static_cast<int>(kind)}});
  auto* args = new ProcessFailedArgs(kind);
  args->add_ref();
  raise<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2ProcessFailedEventArgs>(
      "ProcessFailed", *args);
  args->release();
}

void WebView::accelerator_key(UINT key, bool control, bool shift) {
  // The thread's key state as the keyboard would leave it: the host reads
  // Ctrl and Shift with GetKeyState.
  BYTE before[256] = {};
  ::GetKeyboardState(before);
  BYTE held[256];
  std::copy(std::begin(before), std::end(before), std::begin(held));
  held[VK_CONTROL] = control ? 0x80 : 0;
  held[VK_SHIFT] = shift ? 0x80 : 0;
  ::SetKeyboardState(held);
  auto* args = new AcceleratorKeyArgs(key);
  args->add_ref();
  const auto found = handlers_.find("AcceleratorKeyPressed");
  if (!closed && found != handlers_.end()) {
    const std::map<INT64, void*> handlers = found->second;
    for (const auto& [token, handler] : handlers) {
      auto* typed = static_cast<ICoreWebView2AcceleratorKeyPressedEventHandler*>(handler);
      typed->lpVtbl->Invoke(typed, controller,
                            args->as<ICoreWebView2AcceleratorKeyPressedEventArgs>());
    }
  }
  ::SetKeyboardState(before);
  // Handled, the browser leaves the key alone; otherwise its own action (off
  // with the browser's keys) or the page gets it.
  record({{"event", "key"}, {"key", key}, {"control", control}, {"shift", shift},
          {"handled", args->handled != FALSE}});
  args->release();
}

// ---- controller -------------------------------------------------------------

namespace {

class Controller : public Object {
 public:
  Controller(Object& environment, HWND parent);
  ~Controller() override { webview->release(); }
  WebView* webview;
  RECT bounds = {};
  BOOL visible = TRUE;
  double zoom = 1.0;
  bool closed = false;
};

// After Close, WebView2 answers every call with this.
#define TARVOX_STANDIN_OPEN(controller) \
  if ((controller).closed) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE)

const ICoreWebView2Controller4Vtbl kControllerTable = [] {
  auto table = unimplemented_table<ICoreWebView2Controller4Vtbl>();
  table.get_IsVisible = [](auto* face, BOOL* visible) -> HRESULT {
    *visible = self<Controller>(face).visible;
    return S_OK;
  };
  table.put_IsVisible = [](auto* face, BOOL visible) -> HRESULT {
    TARVOX_STANDIN_ON_UI_THREAD("put_IsVisible");
    TARVOX_STANDIN_OPEN(self<Controller>(face));
    self<Controller>(face).visible = visible;
    record({{"event", "visible"}, {"value", visible != FALSE}});
    return S_OK;
  };
  table.get_Bounds = [](auto* face, RECT* bounds) -> HRESULT {
    *bounds = self<Controller>(face).bounds;
    return S_OK;
  };
  table.put_Bounds = [](auto* face, RECT bounds) -> HRESULT {
    TARVOX_STANDIN_ON_UI_THREAD("put_Bounds");
    TARVOX_STANDIN_OPEN(self<Controller>(face));
    self<Controller>(face).bounds = bounds;
    record({{"event", "bounds"},
            {"left", bounds.left},
            {"top", bounds.top},
            {"right", bounds.right},
            {"bottom", bounds.bottom}});
    return S_OK;
  };
  table.get_ZoomFactor = [](auto* face, double* zoom) -> HRESULT {
    *zoom = self<Controller>(face).zoom;
    return S_OK;
  };
  table.put_ZoomFactor = [](auto* face, double zoom) -> HRESULT {
    self<Controller>(face).zoom = zoom;
    record({{"event", "zoom"}, {"value", zoom}});
    return S_OK;
  };
  table.MoveFocus = [](auto* face, COREWEBVIEW2_MOVE_FOCUS_REASON reason) -> HRESULT {
    TARVOX_STANDIN_ON_UI_THREAD("MoveFocus");
    TARVOX_STANDIN_OPEN(self<Controller>(face));
    record({{"event", "focus"}, {"reason", static_cast<int>(reason)}});
    return S_OK;
  };
  table.get_ParentWindow = [](auto* face, HWND* parent) -> HRESULT {
    *parent = self<Controller>(face).webview->parent();
    return S_OK;
  };
  table.NotifyParentWindowPositionChanged = [](auto* face) -> HRESULT {
    TARVOX_STANDIN_ON_UI_THREAD("NotifyParentWindowPositionChanged");
    TARVOX_STANDIN_OPEN(self<Controller>(face));
    record({{"event", "parent-moved"}});
    return S_OK;
  };
  table.Close = [](auto* face) -> HRESULT {
    TARVOX_STANDIN_ON_UI_THREAD("Close");
    Controller& controller = self<Controller>(face);
    TARVOX_STANDIN_OPEN(controller);
    controller.closed = true;
    controller.webview->closed = true;
    record({{"event", "controller-closed"},
            {"parent_alive", ::IsWindow(controller.webview->parent()) != FALSE}});
    return S_OK;
  };
  table.get_CoreWebView2 = [](auto* face, ICoreWebView2** webview) -> HRESULT {
    TARVOX_STANDIN_OPEN(self<Controller>(face));
    *webview = self<Controller>(face).webview->template give<ICoreWebView2>();
    return S_OK;
  };
  table.put_DefaultBackgroundColor = [](auto* face, COREWEBVIEW2_COLOR color) -> HRESULT {
    TARVOX_STANDIN_OPEN(self<Controller>(face));
    record(
        {{"event", "background"}, {"a", color.A}, {"r", color.R}, {"g", color.G}, {"b", color.B}});
    return S_OK;
  };
  table.put_RasterizationScale = [](auto*, double scale) -> HRESULT {
    record({{"event", "rasterization-scale"}, {"value", scale}});
    return S_OK;
  };
  table.put_ShouldDetectMonitorScaleChanges = [](auto*, BOOL detect) -> HRESULT {
    record({{"event", "detect-monitor-scale"}, {"value", detect != FALSE}});
    return S_OK;
  };
  table.put_BoundsMode = [](auto*, COREWEBVIEW2_BOUNDS_MODE mode) -> HRESULT {
    record({{"event", "bounds-mode"}, {"value", static_cast<int>(mode)}});
    return S_OK;
  };
  table.put_AllowExternalDrop = [](auto*, BOOL allow) -> HRESULT {
    record({{"event", "external-drop"}, {"value", allow != FALSE}});
    return S_OK;
  };
  table.add_AcceleratorKeyPressed = [](auto* face, auto* handler,
                                       EventRegistrationToken* token) -> HRESULT {
    return self<Controller>(face).webview->subscribe("AcceleratorKeyPressed", handler, token);
  };
  table.add_GotFocus = [](auto* face, auto* handler, EventRegistrationToken* token) -> HRESULT {
    return self<Controller>(face).webview->subscribe("GotFocus", handler, token);
  };
  table.add_LostFocus = [](auto* face, auto* handler, EventRegistrationToken* token) -> HRESULT {
    return self<Controller>(face).webview->subscribe("LostFocus", handler, token);
  };
  table.add_MoveFocusRequested = [](auto* face, auto* handler,
                                    EventRegistrationToken* token) -> HRESULT {
    return self<Controller>(face).webview->subscribe("MoveFocusRequested", handler, token);
  };
  table.add_ZoomFactorChanged = [](auto* face, auto* handler,
                                   EventRegistrationToken* token) -> HRESULT {
    return self<Controller>(face).webview->subscribe("ZoomFactorChanged", handler, token);
  };
  table.add_RasterizationScaleChanged = [](auto* face, auto* handler,
                                           EventRegistrationToken* token) -> HRESULT {
    return self<Controller>(face).webview->subscribe("RasterizationScaleChanged", handler, token);
  };
  return table;
}();

Controller::Controller(Object& environment, HWND parent)
    : Object(&kControllerTable, {&IID_ICoreWebView2Controller, &IID_ICoreWebView2Controller2,
                                 &IID_ICoreWebView2Controller3, &IID_ICoreWebView2Controller4}),
      webview(new WebView(environment, parent)) {
  webview->add_ref();
  webview->controller = as<ICoreWebView2Controller>();
}

}  // namespace

ICoreWebView2Controller* create_controller(Object& environment, HWND parent) {
  return (new Controller(environment, parent))->template give<ICoreWebView2Controller>();
}

}  // namespace tarvox::standin
