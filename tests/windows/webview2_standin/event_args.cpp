#include "event_args.h"

#include <utility>

#include "page_script.h"
#include "web_resources.h"

namespace tarvox::standin {

std::wstring json_string(const std::wstring& text) { return wide(Json(utf8(text)).dump()); }

namespace {

const ICoreWebView2NavigationStartingEventArgsVtbl kNavigationStartingTable = [] {
  auto table = unimplemented_table<ICoreWebView2NavigationStartingEventArgsVtbl>();
  table.get_Uri = [](ICoreWebView2NavigationStartingEventArgs* face, LPWSTR* uri) -> HRESULT {
    return give_string(self<NavigationStartingArgs>(face).uri, uri);
  };
  table.get_IsUserInitiated = [](ICoreWebView2NavigationStartingEventArgs*, BOOL* user) -> HRESULT {
    *user = TRUE;
    return S_OK;
  };
  table.get_IsRedirected = [](ICoreWebView2NavigationStartingEventArgs*,
                              BOOL* redirected) -> HRESULT {
    *redirected = FALSE;
    return S_OK;
  };
  table.get_Cancel = [](ICoreWebView2NavigationStartingEventArgs* face, BOOL* cancel) -> HRESULT {
    *cancel = self<NavigationStartingArgs>(face).cancel;
    return S_OK;
  };
  table.put_Cancel = [](ICoreWebView2NavigationStartingEventArgs* face, BOOL cancel) -> HRESULT {
    self<NavigationStartingArgs>(face).cancel = cancel;
    return S_OK;
  };
  table.get_NavigationId = [](ICoreWebView2NavigationStartingEventArgs* face,
                              UINT64* id) -> HRESULT {
    *id = self<NavigationStartingArgs>(face).navigation;
    return S_OK;
  };
  return table;
}();

const ICoreWebView2NavigationCompletedEventArgsVtbl kNavigationCompletedTable = [] {
  auto table = unimplemented_table<ICoreWebView2NavigationCompletedEventArgsVtbl>();
  table.get_IsSuccess = [](ICoreWebView2NavigationCompletedEventArgs* face,
                           BOOL* success) -> HRESULT {
    *success = self<NavigationCompletedArgs>(face).success;
    return S_OK;
  };
  table.get_WebErrorStatus = [](ICoreWebView2NavigationCompletedEventArgs* face,
                                COREWEBVIEW2_WEB_ERROR_STATUS* status) -> HRESULT {
    *status = self<NavigationCompletedArgs>(face).success
                  ? COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN
                  : COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED;
    return S_OK;
  };
  table.get_NavigationId = [](ICoreWebView2NavigationCompletedEventArgs* face,
                              UINT64* id) -> HRESULT {
    *id = self<NavigationCompletedArgs>(face).navigation;
    return S_OK;
  };
  return table;
}();

const ICoreWebView2NewWindowRequestedEventArgsVtbl kNewWindowTable = [] {
  auto table = unimplemented_table<ICoreWebView2NewWindowRequestedEventArgsVtbl>();
  table.get_Uri = [](ICoreWebView2NewWindowRequestedEventArgs* face, LPWSTR* uri) -> HRESULT {
    return give_string(self<NewWindowRequestedArgs>(face).uri, uri);
  };
  table.put_NewWindow = [](ICoreWebView2NewWindowRequestedEventArgs* face,
                           ICoreWebView2* window) -> HRESULT {
    NewWindowRequestedArgs& args = self<NewWindowRequestedArgs>(face);
    if (window != nullptr) window->lpVtbl->AddRef(window);
    if (args.new_window != nullptr) args.new_window->lpVtbl->Release(args.new_window);
    args.new_window = window;
    return S_OK;
  };
  table.put_Handled = [](ICoreWebView2NewWindowRequestedEventArgs* face, BOOL handled) -> HRESULT {
    self<NewWindowRequestedArgs>(face).handled = handled;
    return S_OK;
  };
  table.get_Handled = [](ICoreWebView2NewWindowRequestedEventArgs* face, BOOL* handled) -> HRESULT {
    *handled = self<NewWindowRequestedArgs>(face).handled;
    return S_OK;
  };
  table.get_IsUserInitiated = [](ICoreWebView2NewWindowRequestedEventArgs*, BOOL* user) -> HRESULT {
    *user = TRUE;
    return S_OK;
  };
  return table;
}();

const ICoreWebView2WebMessageReceivedEventArgsVtbl kWebMessageTable = [] {
  auto table = unimplemented_table<ICoreWebView2WebMessageReceivedEventArgsVtbl>();
  table.get_Source = [](ICoreWebView2WebMessageReceivedEventArgs* face, LPWSTR* source) -> HRESULT {
    return give_string(self<WebMessageArgs>(face).source, source);
  };
  table.get_WebMessageAsJson = [](ICoreWebView2WebMessageReceivedEventArgs* face,
                                  LPWSTR* json) -> HRESULT {
    const WebMessageArgs& args = self<WebMessageArgs>(face);
    return give_string(args.is_string ? json_string(args.text) : args.text, json);
  };
  table.TryGetWebMessageAsString = [](ICoreWebView2WebMessageReceivedEventArgs* face,
                                      LPWSTR* text) -> HRESULT {
    const WebMessageArgs& args = self<WebMessageArgs>(face);
    if (!args.is_string) {
      *text = nullptr;
      return E_INVALIDARG;
    }
    return give_string(args.text, text);
  };
  return table;
}();

const ICoreWebView2ProcessFailedEventArgsVtbl kProcessFailedTable = [] {
  auto table = unimplemented_table<ICoreWebView2ProcessFailedEventArgsVtbl>();
  table.get_ProcessFailedKind = [](ICoreWebView2ProcessFailedEventArgs* face,
                                   COREWEBVIEW2_PROCESS_FAILED_KIND* kind) -> HRESULT {
    *kind = self<ProcessFailedArgs>(face).kind;
    return S_OK;
  };
  return table;
}();

const ICoreWebView2AcceleratorKeyPressedEventArgsVtbl kAcceleratorKeyTable = [] {
  auto table = unimplemented_table<ICoreWebView2AcceleratorKeyPressedEventArgsVtbl>();
  table.get_KeyEventKind = [](auto*, COREWEBVIEW2_KEY_EVENT_KIND* kind) -> HRESULT {
    *kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
    return S_OK;
  };
  table.get_VirtualKey = [](auto* face, UINT* key) -> HRESULT {
    *key = self<AcceleratorKeyArgs>(face).key;
    return S_OK;
  };
  table.get_KeyEventLParam = [](auto*, INT* lparam) -> HRESULT {
    *lparam = 1;  // a repeat count of one, nothing else
    return S_OK;
  };
  table.get_Handled = [](auto* face, BOOL* handled) -> HRESULT {
    *handled = self<AcceleratorKeyArgs>(face).handled;
    return S_OK;
  };
  table.put_Handled = [](auto* face, BOOL handled) -> HRESULT {
    self<AcceleratorKeyArgs>(face).handled = handled;
    return S_OK;
  };
  return table;
}();

}  // namespace

AcceleratorKeyArgs::AcceleratorKeyArgs(UINT pressed)
    : Object(&kAcceleratorKeyTable, {&IID_ICoreWebView2AcceleratorKeyPressedEventArgs}),
      key(pressed) {}

NavigationStartingArgs::NavigationStartingArgs(std::wstring address, UINT64 id)
    : Object(&kNavigationStartingTable, {&IID_ICoreWebView2NavigationStartingEventArgs}),
      uri(std::move(address)),
      navigation(id) {}

NavigationCompletedArgs::NavigationCompletedArgs(bool succeeded, UINT64 id)
    : Object(&kNavigationCompletedTable, {&IID_ICoreWebView2NavigationCompletedEventArgs}),
      success(succeeded),
      navigation(id) {}

NewWindowRequestedArgs::NewWindowRequestedArgs(std::wstring address)
    : Object(&kNewWindowTable, {&IID_ICoreWebView2NewWindowRequestedEventArgs}),
      uri(std::move(address)) {}

NewWindowRequestedArgs::~NewWindowRequestedArgs() {
  if (new_window != nullptr) new_window->lpVtbl->Release(new_window);
}

WebMessageArgs::WebMessageArgs(std::wstring from, std::wstring message, bool string)
    : Object(&kWebMessageTable, {&IID_ICoreWebView2WebMessageReceivedEventArgs}),
      source(std::move(from)),
      text(std::move(message)),
      is_string(string) {}

ProcessFailedArgs::ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND failed)
    : Object(&kProcessFailedTable, {&IID_ICoreWebView2ProcessFailedEventArgs}), kind(failed) {}

}  // namespace tarvox::standin
