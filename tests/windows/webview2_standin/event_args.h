#pragma once
// The arguments of the webview's events that the page's steps raise. Their
// fields are public: the webview reads after the handlers what they decided.

#include <string>

#include "com_object.h"

namespace tarvox::standin {

struct NavigationStartingArgs : Object {
  NavigationStartingArgs(std::wstring uri, UINT64 navigation);
  std::wstring uri;
  UINT64 navigation;
  BOOL cancel = FALSE;
};

struct NavigationCompletedArgs : Object {
  NavigationCompletedArgs(bool success, UINT64 navigation);
  bool success;
  UINT64 navigation;
};

struct NewWindowRequestedArgs : Object {
  explicit NewWindowRequestedArgs(std::wstring uri);
  ~NewWindowRequestedArgs() override;
  std::wstring uri;
  BOOL handled = FALSE;
  ICoreWebView2* new_window = nullptr;
};

struct WebMessageArgs : Object {
  // `text` is what the page passed to postMessage as a string, or, when not
  // `is_string`, the JSON of the value it passed.
  WebMessageArgs(std::wstring source, std::wstring text, bool is_string);
  std::wstring source;
  std::wstring text;
  bool is_string;
};

struct ProcessFailedArgs : Object {
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  COREWEBVIEW2_PROCESS_FAILED_KIND kind;
};

struct AcceleratorKeyArgs : Object {
  explicit AcceleratorKeyArgs(UINT key);
  UINT key;
  BOOL handled = FALSE;
};

// The JSON text of a string value: what get_WebMessageAsJson gives for a
// message posted as a string.
std::wstring json_string(const std::wstring& text);

}  // namespace tarvox::standin
