#include "shell/windows/page_resources.h"

#include <shlwapi.h>

#include <string>

#include "platform/wtf8.h"
#include "shell/page_assets.h"
#include "shell/windows/com_handler.h"
#include "shell/windows/com_string.h"

namespace tarvox::shell::windows {
namespace {

std::wstring headers_for(std::string_view media_type) {
  return platform::to_utf16("Content-Type: " + std::string(media_type) +
                            "\r\nContent-Security-Policy: " + kContentSecurityPolicy);
}

HRESULT respond(ICoreWebView2Environment* environment, const PageAsset* asset,
                ICoreWebView2WebResourceResponse** response) {
  if (asset == nullptr) {
    return environment->CreateWebResourceResponse(
        nullptr, 404, L"Not Found", headers_for("text/plain; charset=utf-8").c_str(), response);
  }
  // The stream holds its own copy: the webview may read it after this returns.
  ComPtr<IStream> body = ComPtr<IStream>::adopt(
      ::SHCreateMemStream(reinterpret_cast<const BYTE*>(asset->bytes.data()),
                          static_cast<UINT>(asset->bytes.size())));
  if (!body) return E_OUTOFMEMORY;
  return environment->CreateWebResourceResponse(body.get(), 200, L"OK",
                                                headers_for(media_type_of(asset->path)).c_str(),
                                                response);
}

// A request left without a response would go on to the network (for the
// page's .localhost name, this machine's port 443): one that cannot be
// answered as it should is answered 500.
HRESULT respond_failed(ICoreWebView2Environment* environment,
                       ICoreWebView2WebResourceRequestedEventArgs* arguments) {
  ComPtr<ICoreWebView2WebResourceResponse> response;
  const HRESULT result = environment->CreateWebResourceResponse(
      nullptr, 500, L"Internal Server Error", headers_for("text/plain; charset=utf-8").c_str(),
      response.put());
  if (FAILED(result)) return result;
  return arguments->put_Response(response.get());
}

HRESULT answer(ICoreWebView2Environment* environment,
               ICoreWebView2WebResourceRequestedEventArgs* arguments) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  HRESULT result = arguments->get_Request(request.put());
  if (FAILED(result)) return result;
  LPWSTR uri = nullptr;
  result = request->get_Uri(&uri);
  if (FAILED(result)) return result;
  const std::string url = take_co_string(uri);
  ComPtr<ICoreWebView2WebResourceResponse> response;
  result = respond(environment, find_page_asset(embedded_page_assets(), url), response.put());
  if (FAILED(result)) return result;
  return arguments->put_Response(response.get());
}

// Every request, not only the page origin's: what the page is not answers 404
// here instead of reaching the network. The filter with source kinds covers
// workers and frames of other origins too; a runtime without it has the old
// filter, which sees the main frame and its same-origin frames.
HRESULT filter_every_request(ICoreWebView2* webview) {
  auto kinds = ComPtr<ICoreWebView2>::keep(webview).as<ICoreWebView2_22>(IID_ICoreWebView2_22);
  if (!kinds) {
    return webview->AddWebResourceRequestedFilter(L"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  }
  return kinds->AddWebResourceRequestedFilterWithRequestSourceKinds(
      L"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL);
}

}  // namespace

HRESULT serve_page_assets(ICoreWebView2* webview, ICoreWebView2Environment* environment) {
  HRESULT result = filter_every_request(webview);
  if (FAILED(result)) return result;
  auto handler = make_handler<ICoreWebView2WebResourceRequestedEventHandler>(
      IID_ICoreWebView2WebResourceRequestedEventHandler,
      [environment = ComPtr<ICoreWebView2Environment>::keep(environment)](
          ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* arguments) {
        const HRESULT result = answer(environment.get(), arguments);
        return SUCCEEDED(result) ? result : respond_failed(environment.get(), arguments);
      });
  EventRegistrationToken token;
  return webview->add_WebResourceRequested(handler.get(), &token);
}

}  // namespace tarvox::shell::windows
