#include "web_resources.h"

#include <utility>
#include <vector>

namespace tarvox::standin {

using Headers = std::vector<std::pair<std::wstring, std::wstring>>;

namespace {

// "Name: value" lines separated by CR LF, as CreateWebResourceResponse takes them.
Headers parse_headers(const std::wstring& text) {
  Headers headers;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring line = text.substr(start, end - start);
    const std::size_t colon = line.find(L':');
    if (colon != std::wstring::npos) {
      std::wstring value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(L' '));
      headers.emplace_back(line.substr(0, colon), value);
    }
    start = end + 2;
  }
  return headers;
}

bool same_name(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

class HeaderList : public Object {
 public:
  HeaderList(const void* table, const IID* answers, Headers list)
      : Object(table, {answers}), headers(std::move(list)) {}
  Headers headers;

  const std::wstring* find(LPCWSTR name) const {
    for (const auto& [header, value] : headers) {
      if (same_name(header, wide_or_empty(name))) return &value;
    }
    return nullptr;
  }
};

// Request and response headers share the methods that matter here, at other slots.
template <class Table>
void fill_header_methods(Table& table) {
  table.GetHeader = [](auto* face, LPCWSTR name, LPWSTR* value) -> HRESULT {
    const std::wstring* found = self<HeaderList>(face).find(name);
    if (found == nullptr) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    return give_string(*found, value);
  };
  table.Contains = [](auto* face, LPCWSTR name, BOOL* contains) -> HRESULT {
    *contains = self<HeaderList>(face).find(name) != nullptr;
    return S_OK;
  };
}

const ICoreWebView2HttpResponseHeadersVtbl kResponseHeadersTable = [] {
  auto table = unimplemented_table<ICoreWebView2HttpResponseHeadersVtbl>();
  fill_header_methods(table);
  table.AppendHeader = [](ICoreWebView2HttpResponseHeaders* face, LPCWSTR name,
                          LPCWSTR value) -> HRESULT {
    self<HeaderList>(face).headers.emplace_back(wide_or_empty(name), wide_or_empty(value));
    return S_OK;
  };
  return table;
}();

const ICoreWebView2HttpRequestHeadersVtbl kRequestHeadersTable = [] {
  auto table = unimplemented_table<ICoreWebView2HttpRequestHeadersVtbl>();
  fill_header_methods(table);
  return table;
}();

class Request : public Object {
 public:
  explicit Request(std::wstring uri);
  ~Request() override { headers_->release(); }
  std::wstring uri;
  Object* headers_;
};

const ICoreWebView2WebResourceRequestVtbl kRequestTable = [] {
  auto table = unimplemented_table<ICoreWebView2WebResourceRequestVtbl>();
  table.get_Uri = [](ICoreWebView2WebResourceRequest* face, LPWSTR* uri) -> HRESULT {
    return give_string(self<Request>(face).uri, uri);
  };
  table.get_Method = [](ICoreWebView2WebResourceRequest*, LPWSTR* method) -> HRESULT {
    return give_string(L"GET", method);
  };
  table.get_Content = [](ICoreWebView2WebResourceRequest*, IStream** content) -> HRESULT {
    *content = nullptr;  // a GET has no body
    return S_OK;
  };
  table.get_Headers = [](ICoreWebView2WebResourceRequest* face,
                         ICoreWebView2HttpRequestHeaders** headers) -> HRESULT {
    *headers = self<Request>(face).headers_->template give<ICoreWebView2HttpRequestHeaders>();
    return S_OK;
  };
  return table;
}();

Request::Request(std::wstring address)
    : Object(&kRequestTable, {&IID_ICoreWebView2WebResourceRequest}), uri(std::move(address)) {
  // The page's own requests carry no header the host needs; the list exists
  // because WebView2 always gives one.
  headers_ = new HeaderList(&kRequestHeadersTable, &IID_ICoreWebView2HttpRequestHeaders, {});
  headers_->add_ref();
}

class Response : public Object {
 public:
  Response(IStream* content, int status, std::wstring reason, Headers headers);
  ~Response() override {
    if (content != nullptr) content->lpVtbl->Release(content);
    headers->release();
  }
  IStream* content;
  int status;
  std::wstring reason;
  HeaderList* headers;
};

const ICoreWebView2WebResourceResponseVtbl kResponseTable = [] {
  auto table = unimplemented_table<ICoreWebView2WebResourceResponseVtbl>();
  table.get_StatusCode = [](ICoreWebView2WebResourceResponse* face, int* status) -> HRESULT {
    *status = self<Response>(face).status;
    return S_OK;
  };
  table.put_StatusCode = [](ICoreWebView2WebResourceResponse* face, int status) -> HRESULT {
    self<Response>(face).status = status;
    return S_OK;
  };
  table.get_ReasonPhrase = [](ICoreWebView2WebResourceResponse* face, LPWSTR* reason) -> HRESULT {
    return give_string(self<Response>(face).reason, reason);
  };
  table.put_ReasonPhrase = [](ICoreWebView2WebResourceResponse* face, LPCWSTR reason) -> HRESULT {
    self<Response>(face).reason = wide_or_empty(reason);
    return S_OK;
  };
  table.get_Headers = [](ICoreWebView2WebResourceResponse* face,
                         ICoreWebView2HttpResponseHeaders** headers) -> HRESULT {
    *headers = self<Response>(face).headers->template give<ICoreWebView2HttpResponseHeaders>();
    return S_OK;
  };
  return table;
}();

Response::Response(IStream* stream, int code, std::wstring phrase, Headers list)
    : Object(&kResponseTable, {&IID_ICoreWebView2WebResourceResponse}),
      content(stream),
      status(code),
      reason(std::move(phrase)),
      headers(new HeaderList(&kResponseHeadersTable, &IID_ICoreWebView2HttpResponseHeaders,
                             std::move(list))) {
  headers->add_ref();
  if (content != nullptr) content->lpVtbl->AddRef(content);
}

// The whole body, read from the stream's current position as WebView2 reads it.
std::string read_all(IStream* content) {
  std::string bytes;
  if (content == nullptr) return bytes;
  char buffer[16384];
  for (;;) {
    ULONG read = 0;
    const HRESULT result = content->lpVtbl->Read(content, buffer, sizeof(buffer), &read);
    bytes.append(buffer, read);
    if (FAILED(result) || read == 0) break;
  }
  return bytes;
}

std::string hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

class Deferral : public Object {
 public:
  explicit Deferral(std::function<void()> done);
  std::function<void()> done;
};

const ICoreWebView2DeferralVtbl kDeferralTable = [] {
  auto table = unimplemented_table<ICoreWebView2DeferralVtbl>();
  table.Complete = [](ICoreWebView2Deferral* face) -> HRESULT {
    Deferral& deferral = self<Deferral>(face);
    if (!deferral.done) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    std::exchange(deferral.done, nullptr)();
    return S_OK;
  };
  return table;
}();

Deferral::Deferral(std::function<void()> then)
    : Object(&kDeferralTable, {&IID_ICoreWebView2Deferral}), done(std::move(then)) {}

}  // namespace

Object* make_deferral(std::function<void()> done) { return new Deferral(std::move(done)); }

HRESULT create_response(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                        ICoreWebView2WebResourceResponse** out) {
  if (out == nullptr) return E_POINTER;
  auto* response =
      new Response(content, status, wide_or_empty(reason), parse_headers(wide_or_empty(headers)));
  *out = response->template give<ICoreWebView2WebResourceResponse>();
  return S_OK;
}

struct ResourceRequestTable {
  static const ICoreWebView2WebResourceRequestedEventArgs2Vtbl table;
};

const ICoreWebView2WebResourceRequestedEventArgs2Vtbl ResourceRequestTable::table = [] {
  auto table = unimplemented_table<ICoreWebView2WebResourceRequestedEventArgs2Vtbl>();
  table.get_Request = [](auto* face, ICoreWebView2WebResourceRequest** request) -> HRESULT {
    *request =
        self<ResourceRequest>(face).request_->template give<ICoreWebView2WebResourceRequest>();
    return S_OK;
  };
  table.get_Response = [](auto* face, ICoreWebView2WebResourceResponse** response) -> HRESULT {
    *response = self<ResourceRequest>(face).response_;
    if (*response != nullptr) (*response)->lpVtbl->AddRef(*response);
    return S_OK;
  };
  table.put_Response = [](auto* face, ICoreWebView2WebResourceResponse* response) -> HRESULT {
    ResourceRequest& request = self<ResourceRequest>(face);
    if (request.finished_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    if (response != nullptr) response->lpVtbl->AddRef(response);
    if (request.response_ != nullptr) request.response_->lpVtbl->Release(request.response_);
    request.response_ = response;
    return S_OK;
  };
  table.GetDeferral = [](auto* face, ICoreWebView2Deferral** deferral) -> HRESULT {
    ResourceRequest& request = self<ResourceRequest>(face);
    request.deferred_ = true;
    request.add_ref();
    *deferral = make_deferral([&request] {
                  request.finish();
                  request.release();
                })->template give<ICoreWebView2Deferral>();
    return S_OK;
  };
  table.get_ResourceContext = [](auto* face,
                                 COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) -> HRESULT {
    *context = self<ResourceRequest>(face).context_;
    return S_OK;
  };
  table.get_RequestedSourceKind =
      [](auto*, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS* kinds) -> HRESULT {
    *kinds = COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT;
    return S_OK;
  };
  return table;
}();

ResourceRequest::ResourceRequest(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                                 std::function<void(Json)> done)
    : Object(&ResourceRequestTable::table, {&IID_ICoreWebView2WebResourceRequestedEventArgs,
                                            &IID_ICoreWebView2WebResourceRequestedEventArgs2}),
      uri_(uri),
      context_(context),
      done_(std::move(done)),
      request_(new Request(uri)) {
  request_->add_ref();
}

void ResourceRequest::handlers_ran() {
  if (!deferred_) finish();
}

void ResourceRequest::finish() {
  finished_ = true;
  Json outcome = {{"uri", utf8(uri_)}, {"served", response_ != nullptr}};
  if (response_ != nullptr && *reinterpret_cast<const void**>(response_) != &kResponseTable) {
    outcome["error"] = "a response object not made by CreateWebResourceResponse";
  } else if (response_ != nullptr) {
    const Response& response = self<Response>(response_);
    outcome["status"] = response.status;
    outcome["reason"] = utf8(response.reason);
    Json headers = Json::array();
    for (const auto& [name, value] : response.headers->headers) {
      headers.push_back({utf8(name), utf8(value)});
    }
    outcome["headers"] = headers;
    outcome["body"] = hex(read_all(response.content));
  }
  if (response_ != nullptr) response_->lpVtbl->Release(std::exchange(response_, nullptr));
  request_->release();
  done_(std::move(outcome));
}

}  // namespace tarvox::standin
