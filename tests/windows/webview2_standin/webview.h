#pragma once
// The controller and the webview the stand-in's environment creates, and the
// settings object: what the host sets and subscribes is written to the log;
// the page script's steps raise the webview's events through `Page`.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "com_object.h"
#include "page_script.h"

namespace tarvox::standin {

class Settings;

class WebView : public Object {
 public:
  WebView(Object& environment, HWND parent);
  ~WebView() override;

  HWND parent() const { return parent_; }

  // What the page does, each step as WebView2 would raise it.
  void load(const std::wstring& uri);
  void request(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
               std::function<void()> then,
               COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS source =
                   COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT);
  bool navigation_starting(const std::wstring& uri, const char* event);
  void new_window(const std::wstring& uri);
  void web_message(const std::wstring& source, const std::wstring& text, bool is_string);
  void process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  // The controller's AcceleratorKeyPressed, with Ctrl and Shift held as given.
  void accelerator_key(UINT key, bool control, bool shift);

  HRESULT subscribe(const char* event, void* handler, EventRegistrationToken* token);
  HRESULT unsubscribe(const char* event, EventRegistrationToken token);
  // Calls Invoke(handler, this webview, args) of every handler of `event`.
  template <class Handler, class ArgsInterface>
  void raise(const char* event, Object& args);

  void post_reply(const std::wstring& text, bool is_json);
  // Without source kinds, the old filter: the page's own documents only.
  void add_filter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                  COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds =
                      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT);

  struct Filter {
    std::wstring uri;
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds;
  };

  Object& environment;
  // The controller's face, the sender of its events; set by the controller.
  ICoreWebView2Controller* controller = nullptr;
  Settings* settings;
  std::wstring source;
  std::vector<Filter> filters;
  std::vector<std::wstring> scripts;
  // Set by the controller's Close: from then on every method fails and no
  // handler runs, as in WebView2.
  bool closed = false;

 private:
  HWND parent_;
  std::map<std::string, std::map<INT64, void*>> handlers_;
  INT64 next_token_ = 1;
  UINT64 next_navigation_ = 1;
  bool page_started_ = false;
};

// For the environment's CreateCoreWebView2Controller: the controller with its
// webview, one reference for the caller.
ICoreWebView2Controller* create_controller(Object& environment, HWND parent);

// A BOOL setting as it stands (WebView2's default while the host left it alone).
bool setting(const WebView& webview, const std::string& name);

template <class Handler, class ArgsInterface>
void WebView::raise(const char* event, Object& args) {
  const auto found = handlers_.find(event);
  if (closed || found == handlers_.end()) return;
  // A handler may remove itself while it runs.
  const std::map<INT64, void*> handlers = found->second;
  for (const auto& [token, handler] : handlers) {
    auto* typed = static_cast<Handler*>(handler);
    typed->lpVtbl->Invoke(typed, as<ICoreWebView2>(), args.as<ArgsInterface>());
  }
}

}  // namespace tarvox::standin
