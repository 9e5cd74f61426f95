#pragma once
// A resource request as the page makes it, and the response the host builds
// for it: the event arguments of WebResourceRequested, the request with its
// headers, the response from the environment's CreateWebResourceResponse, and
// the deferral a handler may take to answer later.

#include <functional>
#include <string>

#include "com_object.h"
#include "page_script.h"

namespace tarvox::standin {

// Deferral::Complete calls `done` once; a second Complete fails as WebView2's does.
Object* make_deferral(std::function<void()> done);

// For ICoreWebView2Environment::CreateWebResourceResponse.
HRESULT create_response(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                        ICoreWebView2WebResourceResponse** out);

class ResourceRequest : public Object {
 public:
  // `done` gets what the page received: {"served": false} when no response was
  // set (the request would go to the network), else status, reason, headers
  // and the body's bytes in hexadecimal.
  ResourceRequest(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                  std::function<void(Json)> done);

  // After the handlers ran: answers now, unless one of them took a deferral.
  void handlers_ran();

 private:
  friend struct ResourceRequestTable;
  void finish();

  std::wstring uri_;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_;
  std::function<void(Json)> done_;
  Object* request_;
  ICoreWebView2WebResourceResponse* response_ = nullptr;
  bool deferred_ = false;
  bool finished_ = false;
};

}  // namespace tarvox::standin
