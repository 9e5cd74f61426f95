#include "net/http_get.h"

#include <curl/curl.h>

#include <chrono>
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

using Clock = std::chrono::steady_clock;

// What the callbacks learn while curl runs the transfer.
struct Progress {
  CURL* handle = nullptr;
  std::size_t max_body_bytes = 0;
  bool head_complete = false;
  long status = 0;
  bool too_large = false;
  std::string body;

  // A streamed POST only: its reader, the cap on a refusal's excerpt, and
  // what the transfer learns besides.
  const StreamReader* reader = nullptr;
  std::size_t excerpt_bytes = 0;
  std::size_t streamed_bytes = 0;
  bool enough = false;  // the reader, or a full excerpt, ended the transfer
  Clock::time_point started = Clock::now();
  std::optional<Clock::time_point> first_byte;
  std::string content_type;

  bool streams() const { return reader != nullptr; }
};

void note_head(Progress& progress, long status) {
  progress.head_complete = true;
  progress.status = status;
  const char* type = nullptr;
  curl_easy_getinfo(progress.handle, CURLINFO_CONTENT_TYPE, &type);
  if (type != nullptr) progress.content_type = type;
}

// Called once per header line; the empty line ends a head. Interim 1xx heads
// are passed over. For a GET, a refused status aborts the transfer at once,
// so its body is never read; a streamed POST reads the start of it.
std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto& progress = *static_cast<Progress*>(user);
  const std::size_t length = size * count;
  if (!progress.first_byte) progress.first_byte = Clock::now();
  const std::string_view line(data, length);
  if (line != "\r\n" && line != "\n") return length;
  long status = 0;
  curl_easy_getinfo(progress.handle, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 100 && status <= 199) return length;
  try {
    note_head(progress, status);
  } catch (...) {
    return 0;
  }
  return is_success(status) || progress.streams() ? length : 0;
}

// Checked before each append, so no more than the cap is ever held. Nothing
// may be thrown through curl: a failed append ends the transfer instead.
std::size_t kept_body_piece(Progress& progress, std::string_view piece) noexcept {
  if (piece.size() > progress.max_body_bytes - progress.body.size()) {
    progress.too_large = true;
    return 0;
  }
  try {
    progress.body.append(piece);
  } catch (...) {
    return 0;
  }
  return piece.size();
}

std::size_t streamed_piece(Progress& progress, std::string_view piece) noexcept {
  if (piece.size() > progress.max_body_bytes - progress.streamed_bytes) {
    progress.too_large = true;
    return 0;
  }
  progress.streamed_bytes += piece.size();
  try {
    if ((*progress.reader)(piece)) return piece.size();
  } catch (...) {
    return 0;
  }
  progress.enough = true;
  return 0;
}

std::size_t excerpt_piece(Progress& progress, std::string_view piece) noexcept {
  const std::size_t room = progress.excerpt_bytes - progress.body.size();
  try {
    progress.body.append(piece.substr(0, room));
  } catch (...) {
    return 0;
  }
  if (piece.size() < room) return piece.size();
  progress.enough = true;
  return 0;
}

std::size_t on_body_piece(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto& progress = *static_cast<Progress*>(user);
  const std::string_view piece(data, size * count);
  if (!progress.streams()) return kept_body_piece(progress, piece);
  return is_success(progress.status) ? streamed_piece(progress, piece)
                                     : excerpt_piece(progress, piece);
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

// The method's own options: a GET, or a POST of `body` (which must outlive
// the transfer).
bool configure_method(Options& options, const std::string* body) {
  if (body == nullptr) return options.set(CURLOPT_HTTPGET, 1L).ok();
  options.set(CURLOPT_POST, 1L)
      .set(CURLOPT_POSTFIELDS, body->c_str())
      .set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  return options.ok();
}

bool configure_transport(Options& options, const HttpGetRequest& request) {
  options.set(CURLOPT_URL, request.url.c_str())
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

using StreamOutcome = tl::expected<HttpStreamResponse, HttpGetError>;

std::chrono::milliseconds since_start(const Progress& progress) {
  if (!progress.first_byte) return std::chrono::milliseconds{0};
  return std::chrono::duration_cast<std::chrono::milliseconds>(*progress.first_byte -
                                                               progress.started);
}

// A refusal's status is the answer even when its body was cut short.
StreamOutcome stream_outcome_of(CURLcode code, Progress& progress) {
  if (progress.too_large) return tl::unexpected(HttpGetError{HttpGetFailure::BodyTooLarge, 0});
  const bool answered = progress.head_complete &&
                        (code == CURLE_OK || progress.enough || !is_success(progress.status));
  if (answered) {
    HttpStreamResponse response;
    response.status = progress.status;
    response.content_type = std::move(progress.content_type);
    response.first_byte = since_start(progress);
    if (!is_success(progress.status)) response.refusal_body = std::move(progress.body);
    return response;
  }
  if (progress.head_complete) return tl::unexpected(HttpGetError{HttpGetFailure::BodyRead, 0});
  if (code == CURLE_OPERATION_TIMEDOUT) {
    return tl::unexpected(HttpGetError{HttpGetFailure::TimedOut, 0});
  }
  return tl::unexpected(HttpGetError{HttpGetFailure::Transport, 0});
}

// Runs one transfer under the common rules; `body` is null for a GET. False
// when curl could not be set up.
bool perform(const HttpGetRequest& request, const std::string* body, Progress& progress,
             CURLcode& code) {
  if (!curl_ready()) return false;
  const Handle handle(curl_easy_init());
  if (!handle) return false;
  const std::optional<HeaderList> headers = header_list(request.headers);
  progress.handle = handle.get();
  progress.max_body_bytes = request.max_body_bytes;
  Options options(handle.get());
  if (!headers || !configure_transport(options, request) || !configure_method(options, body) ||
      !configure_trust(options) || !configure_exchange(options, headers->get(), progress)) {
    return false;
  }
  progress.started = Clock::now();
  code = curl_easy_perform(handle.get());
  return true;
}

}  // namespace

tl::expected<HttpGetResponse, HttpGetError> http_get(const HttpGetRequest& request) {
  Progress progress;
  CURLcode code = CURLE_OK;
  if (!perform(request, nullptr, progress, code)) return failure(HttpGetFailure::Setup);
  return outcome_of(code, progress);
}

tl::expected<HttpStreamResponse, HttpGetError> http_post_stream(const HttpPostRequest& request,
                                                                const StreamReader& read,
                                                                std::size_t excerpt_bytes) {
  Progress progress;
  progress.reader = &read;
  progress.excerpt_bytes = excerpt_bytes;
  CURLcode code = CURLE_OK;
  if (!perform(request.transport, &request.body, progress, code)) {
    return tl::unexpected(HttpGetError{HttpGetFailure::Setup, 0});
  }
  return stream_outcome_of(code, progress);
}

}  // namespace tarvox::net
