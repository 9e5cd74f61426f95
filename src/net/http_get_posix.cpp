#include "net/http_get.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "net/ca_roots.h"

namespace tarvox::net {
namespace {

using Outcome = tl::expected<HttpGetResponse, HttpGetError>;

bool curl_ready() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ready;
}

struct HandleCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Handle = std::unique_ptr<CURL, HandleCleanup>;
using HeaderList = std::unique_ptr<curl_slist, ListCleanup>;

bool is_success(long status) { return status >= 200 && status <= 299; }

// What the callbacks learn while curl runs the transfer.
struct Progress {
  CURL* handle = nullptr;
  std::size_t max_body_bytes = 0;
  bool head_complete = false;
  long status = 0;
  bool too_large = false;
  std::string body;
};

// Called once per header line; the empty line ends a head. Interim 1xx heads
// are passed over. A refused status aborts the transfer at once, so its body
// is never read.
std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto& progress = *static_cast<Progress*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  if (line != "\r\n" && line != "\n") return length;
  long status = 0;
  curl_easy_getinfo(progress.handle, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 100 && status <= 199) return length;
  progress.head_complete = true;
  progress.status = status;
  return is_success(status) ? length : 0;
}

// Checked before each append, so no more than the cap is ever held. Nothing
// may be thrown through curl: a failed append ends the transfer instead.
std::size_t on_body_piece(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto& progress = *static_cast<Progress*>(user);
  const std::size_t length = size * count;
  if (length > progress.max_body_bytes - progress.body.size()) {
    progress.too_large = true;
    return 0;
  }
  try {
    progress.body.append(data, length);
  } catch (...) {
    return 0;
  }
  return length;
}

// Collects the result of every curl_easy_setopt so that one failure is enough.
class Options {
 public:
  explicit Options(CURL* handle) : handle_(handle) {}

  template <class Value>
  Options& set(CURLoption option, Value value) {
    ok_ = ok_ && curl_easy_setopt(handle_, option, value) == CURLE_OK;
    return *this;
  }
  bool ok() const { return ok_; }

 private:
  CURL* handle_;
  bool ok_ = true;
};

bool configure_transport(Options& options, const HttpGetRequest& request) {
  options.set(CURLOPT_URL, request.url.c_str())
      .set(CURLOPT_HTTPGET, 1L)
      .set(CURLOPT_PROTOCOLS_STR, "http,https")
      .set(CURLOPT_NOSIGNAL, 1L)
      .set(CURLOPT_TIMEOUT_MS, static_cast<long>(request.time_limit.count()))
      .set(CURLOPT_FOLLOWLOCATION, 0L)
      // Set even when empty: an unset value would let curl consult the
      // process environment on its own, with its own rules.
      .set(CURLOPT_PROXY, request.proxy.proxy.c_str())
      .set(CURLOPT_NOPROXY, request.proxy.no_proxy.c_str())
      // Our headers go to the station only, never to a proxy's CONNECT.
      .set(CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE))
      .set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  return options.ok();
}

bool configure_trust(Options& options) {
  const std::string_view roots = embedded_ca_roots();
  curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_NOCOPY};
  // No file and no directory of the machine: the embedded roots alone.
  options.set(CURLOPT_SSL_VERIFYPEER, 1L)
      .set(CURLOPT_SSL_VERIFYHOST, 2L)
      .set(CURLOPT_CAINFO, static_cast<char*>(nullptr))
      .set(CURLOPT_CAPATH, static_cast<char*>(nullptr))
      .set(CURLOPT_CAINFO_BLOB, &blob)
      .set(CURLOPT_PROXY_SSL_VERIFYPEER, 1L)
      .set(CURLOPT_PROXY_SSL_VERIFYHOST, 2L)
      .set(CURLOPT_PROXY_CAINFO, static_cast<char*>(nullptr))
      .set(CURLOPT_PROXY_CAPATH, static_cast<char*>(nullptr))
      .set(CURLOPT_PROXY_CAINFO_BLOB, &blob);
  return options.ok();
}

bool configure_exchange(Options& options, curl_slist* headers, Progress& progress) {
  options.set(CURLOPT_HTTPHEADER, headers)
      .set(CURLOPT_HEADERFUNCTION, &on_header_line)
      .set(CURLOPT_HEADERDATA, &progress)
      .set(CURLOPT_WRITEFUNCTION, &on_body_piece)
      .set(CURLOPT_WRITEDATA, &progress);
  return options.ok();
}

// None when curl could not take a line.
std::optional<HeaderList> header_list(const std::vector<std::string>& headers) {
  HeaderList list;
  for (const std::string& header : headers) {
    // Appending returns the list's head: the new one only for the first line.
    curl_slist* head = curl_slist_append(list.get(), header.c_str());
    if (head == nullptr) return std::nullopt;
    if (!list) list.reset(head);
  }
  return list;
}

Outcome failure(HttpGetFailure kind, long status = 0) {
  return tl::unexpected(HttpGetError{kind, status});
}

Outcome outcome_of(CURLcode code, Progress& progress) {
  if (progress.too_large) return failure(HttpGetFailure::BodyTooLarge);
  if (progress.head_complete && !is_success(progress.status)) {
    return failure(HttpGetFailure::Status, progress.status);
  }
  if (code == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(progress.handle, CURLINFO_RESPONSE_CODE, &status);
    if (!is_success(status)) return failure(HttpGetFailure::Status, status);
    return HttpGetResponse{status, std::move(progress.body)};
  }
  if (progress.head_complete) return failure(HttpGetFailure::BodyRead);
  if (code == CURLE_OPERATION_TIMEDOUT) return failure(HttpGetFailure::TimedOut);
  return failure(HttpGetFailure::Transport);
}

}  // namespace

tl::expected<HttpGetResponse, HttpGetError> http_get(const HttpGetRequest& request) {
  if (!curl_ready()) return failure(HttpGetFailure::Setup);
  const Handle handle(curl_easy_init());
  if (!handle) return failure(HttpGetFailure::Setup);
  const std::optional<HeaderList> headers = header_list(request.headers);
  Progress progress;
  progress.handle = handle.get();
  progress.max_body_bytes = request.max_body_bytes;
  Options options(handle.get());
  if (!headers || !configure_transport(options, request) || !configure_trust(options) ||
      !configure_exchange(options, headers->get(), progress)) {
    return failure(HttpGetFailure::Setup);
  }
  const CURLcode code = curl_easy_perform(handle.get());
  return outcome_of(code, progress);
}

}  // namespace tarvox::net
