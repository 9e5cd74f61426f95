#include "net/winhttp_exchange_windows.h"

#include <windows.h>

#include <winhttp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/wtf8.h"
#include "net/root_trust_windows.h"

namespace tarvox::net {
namespace {

using Outcome = tl::expected<HttpGetResponse, HttpGetError>;
using Clock = std::chrono::steady_clock;

constexpr DWORD kReadPiece = 64 * 1024;

tl::unexpected<HttpGetError> failure(HttpGetFailure kind, long status = 0) {
  return tl::unexpected(HttpGetError{kind, status});
}

bool is_success(long status) { return status >= 200 && status <= 299; }

struct HandleClose {
  void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleClose>;

enum class Event { None, Done, Failed };

// What the status callback reports. WinHTTP may call back after the caller
// has given up (until it reports the request's handle closing), so this
// lives as long as either needs it, the read buffer included.
struct Exchange {
  std::mutex mutex;
  std::condition_variable changed;
  Event event = Event::None;
  DWORD error = 0;
  DWORD bytes_read = 0;
  bool untrusted = false;

  HINTERNET request = nullptr;
  DWORD_PTR context = 0;
  std::atomic<bool> closed{false};
  std::optional<std::string> certificate_host;  // https: the name the certificate must carry
  bool through_proxy = false;
  std::array<char, kReadPiece> buffer{};

  void report(Event what, DWORD error_code = 0, DWORD bytes = 0) {
    const std::lock_guard lock(mutex);
    if (untrusted) return;
    event = what;
    error = error_code;
    bytes_read = bytes;
    changed.notify_all();
  }

  // Closing is how a request is abandoned, by us or by the callback: once.
  void close() {
    if (!closed.exchange(true)) WinHttpCloseHandle(request);
  }

  void refuse() {
    {
      const std::lock_guard lock(mutex);
      untrusted = true;
      event = Event::Failed;
      changed.notify_all();
    }
    close();
  }
};

// Held by WinHTTP as the request's context until the handle closes.
using ExchangeRef = std::shared_ptr<Exchange>;

// False also when the certificate cannot be had: a request over TLS always
// has one by the time it is sent. Through a proxy, the notice can also come
// for the proxy's CONNECT, before any TLS; the notice for the request itself
// follows once the tunnel stands.
bool server_trusted(HINTERNET request, const Exchange& exchange) {
  PCCERT_CONTEXT certificate = nullptr;
  DWORD size = sizeof certificate;
  if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &certificate, &size)) {
    return exchange.through_proxy && GetLastError() == ERROR_WINHTTP_INCORRECT_HANDLE_STATE;
  }
  const bool trusted = embedded_root_trust().trusts(certificate, *exchange.certificate_host);
  CertFreeCertificateContext(certificate);
  return trusted;
}

void CALLBACK on_status(HINTERNET handle, DWORD_PTR context, DWORD status, void* information,
                        DWORD length) {
  auto* reference = reinterpret_cast<ExchangeRef*>(context);
  if (reference == nullptr) return;
  Exchange& exchange = **reference;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDING_REQUEST:
      // The handshake is over and not one byte of the request has left: the
      // last moment to refuse the station.
      if (exchange.certificate_host && !server_trusted(handle, exchange)) exchange.refuse();
      break;
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      exchange.report(Event::Done);
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      exchange.report(Event::Done, 0, length);
      break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      exchange.report(Event::Done, 0, *static_cast<DWORD*>(information));
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      exchange.report(Event::Failed, static_cast<WINHTTP_ASYNC_RESULT*>(information)->dwError);
      break;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      delete reference;
      break;
    default:
      break;
  }
}

constexpr DWORD kNotifications = WINHTTP_CALLBACK_FLAG_SEND_REQUEST |
                                 WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS |
                                 WINHTTP_CALLBACK_FLAG_HANDLES;

// The next report, or None when the deadline passed first.
Event await_report(Exchange& exchange, Deadline deadline) {
  std::unique_lock lock(exchange.mutex);
  if (!exchange.changed.wait_until(lock, deadline,
                                   [&] { return exchange.event != Event::None; })) {
    return Event::None;
  }
  return std::exchange(exchange.event, Event::None);
}

bool set_number(HINTERNET handle, DWORD option, DWORD value) {
  return WinHttpSetOption(handle, option, &value, sizeof value);
}

int milliseconds_left(Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 1, 0x7fffffff));
}

// WinHTTP's own limits are per step; each is set to the whole time left, so
// only the deadline decides (and a request abandoned at the deadline does not
// linger inside WinHTTP much longer).
HINTERNET open_session(const WinHttpRequest& request) {
  // No user agent, and no proxy but the one given: never the system's
  // setting or automatic discovery. Loopback addresses are not exempt.
  HINTERNET session = nullptr;
  if (request.proxy) {
    const std::wstring proxy =
        platform::to_utf16(request.proxy->host + ":" + std::to_string(request.proxy->port));
    session = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY, proxy.c_str(), L"<-loopback>",
                          WINHTTP_FLAG_ASYNC);
  } else {
    session = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                          WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  }
  const int limit = milliseconds_left(request.deadline);
  if (session != nullptr &&
      (!WinHttpSetTimeouts(session, limit, limit, limit, limit) ||
       !set_number(session, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, static_cast<DWORD>(limit)) ||
       !set_number(session, WINHTTP_OPTION_REDIRECT_POLICY,
                   WINHTTP_OPTION_REDIRECT_POLICY_NEVER))) {
    WinHttpCloseHandle(session);
    return nullptr;
  }
  return session;
}

// The server name WinHTTP connects to: IPv6 without its brackets.
std::wstring server_name(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  return platform::to_utf16(host);
}

std::wstring header_block(const std::vector<std::string>& headers) {
  std::string block;
  for (const std::string& header : headers) block += header + "\r\n";
  return platform::to_utf16(block);
}

bool configure_request(HINTERNET request, const WinHttpRequest& settings) {
  // Nothing of WinHTTP's own: no cookies, no redirects, no answering of
  // authentication challenges with the user's logon, no connection kept for
  // a later call.
  DWORD features = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_KEEP_ALIVE;
  const bool proxy_login =
      settings.proxy && (!settings.proxy->username.empty() || !settings.proxy->password.empty());
  if (!proxy_login) features |= WINHTTP_DISABLE_AUTHENTICATION;
  bool ok = set_number(request, WINHTTP_OPTION_DISABLE_FEATURE, features) &&
            set_number(request, WINHTTP_OPTION_AUTOLOGON_POLICY,
                       WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH);
  if (ok && proxy_login) {
    std::wstring user = platform::to_utf16(settings.proxy->username);
    std::wstring password = platform::to_utf16(settings.proxy->password);
    ok = WinHttpSetOption(request, WINHTTP_OPTION_PROXY_USERNAME, user.data(),
                          static_cast<DWORD>(user.size())) &&
         WinHttpSetOption(request, WINHTTP_OPTION_PROXY_PASSWORD, password.data(),
                          static_cast<DWORD>(password.size()));
  }
  if (ok && settings.secure) {
    // WinHTTP's own check would ask the system's stores: it lets everything
    // pass, and the embedded roots decide before the request is sent.
    ok = set_number(request, WINHTTP_OPTION_SECURITY_FLAGS,
                    SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
                        SECURITY_FLAG_IGNORE_CERT_CN_INVALID |
                        SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE);
  }
  if (ok && !settings.headers->empty()) {
    const std::wstring headers = header_block(*settings.headers);
    ok = WinHttpAddRequestHeaders(request, headers.c_str(), static_cast<DWORD>(-1),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);
  }
  return ok;
}

// Hands WinHTTP its reference to `exchange`; false (and nothing handed) when
// the callback or the context cannot be set.
bool attach(HINTERNET request, const ExchangeRef& exchange) {
  if (WinHttpSetStatusCallback(request, &on_status, kNotifications, 0) ==
      WINHTTP_INVALID_STATUS_CALLBACK) {
    return false;
  }
  auto* reference = new ExchangeRef(exchange);
  exchange->context = reinterpret_cast<DWORD_PTR>(reference);
  if (!WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &exchange->context,
                        sizeof exchange->context)) {
    delete reference;
    return false;
  }
  return true;
}

// WinHTTP's own limits run out together with the deadline, and then report
// whatever error the step in progress gives: past the deadline, any failure is
// the time limit's.
Outcome failed_before_head(Exchange& exchange, Event event, Deadline deadline) {
  const std::lock_guard lock(exchange.mutex);
  if (exchange.untrusted) return failure(HttpGetFailure::Transport);
  if (event == Event::None || exchange.error == ERROR_WINHTTP_TIMEOUT || Clock::now() >= deadline) {
    return failure(HttpGetFailure::TimedOut);
  }
  return failure(HttpGetFailure::Transport);
}

std::optional<std::wstring> response_header(HINTERNET request, DWORD which) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                      &size, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  value.resize(size / sizeof(wchar_t));
  return value;
}

// The length the head announces, when the body is not chunked. WinHTTP
// takes a connection closed early for the end of the body; this tells them
// apart.
std::optional<std::uint64_t> announced_length(HINTERNET request) {
  if (response_header(request, WINHTTP_QUERY_TRANSFER_ENCODING)) return std::nullopt;
  const auto text = response_header(request, WINHTTP_QUERY_CONTENT_LENGTH);
  if (!text || text->empty()) return std::nullopt;
  std::uint64_t length = 0;
  for (const wchar_t digit : *text) {
    if (digit < L'0' || digit > L'9' || length > (UINT64_MAX - 9) / 10) return std::nullopt;
    length = length * 10 + static_cast<std::uint64_t>(digit - L'0');
  }
  return length;
}

Outcome read_body(Exchange& exchange, long status, const WinHttpRequest& settings) {
  const std::optional<std::uint64_t> expected = announced_length(exchange.request);
  std::string body;
  for (;;) {
    if (!WinHttpReadData(exchange.request, exchange.buffer.data(), kReadPiece, nullptr) ||
        await_report(exchange, settings.deadline) != Event::Done) {
      return failure(HttpGetFailure::BodyRead);
    }
    const std::size_t piece = exchange.bytes_read;
    if (piece == 0) break;
    if (piece > settings.max_body_bytes - body.size()) return failure(HttpGetFailure::BodyTooLarge);
    body.append(exchange.buffer.data(), piece);
  }
  if (expected && body.size() < *expected) return failure(HttpGetFailure::BodyRead);
  return HttpGetResponse{status, std::move(body)};
}

// Sends the request (with `body`, when given) and waits for the answer's
// head: its status, or the failure before it.
tl::expected<long, HttpGetError> exchange_head(Exchange& exchange, const WinHttpRequest& settings,
                                               const std::string* body) {
  void* data = body == nullptr ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(body->data());
  const DWORD length = body == nullptr ? 0 : static_cast<DWORD>(body->size());
  if (!WinHttpSendRequest(exchange.request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, data, length, length,
                          exchange.context)) {
    return failure(HttpGetFailure::Transport);
  }
  if (const Event sent = await_report(exchange, settings.deadline); sent != Event::Done) {
    return tl::unexpected(failed_before_head(exchange, sent, settings.deadline).error());
  }
  if (!WinHttpReceiveResponse(exchange.request, nullptr)) {
    return tl::unexpected(failed_before_head(exchange, Event::Failed, settings.deadline).error());
  }
  if (const Event head = await_report(exchange, settings.deadline); head != Event::Done) {
    return tl::unexpected(failed_before_head(exchange, head, settings.deadline).error());
  }
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(exchange.request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return failure(HttpGetFailure::BodyRead);
  }
  return static_cast<long>(status);
}

// The next piece of the body into the exchange's buffer as soon as any has
// come (a read of a whole buffer would wait for it to fill): its size (0 at
// the end), or none when reading failed or the deadline passed.
std::optional<std::size_t> read_piece(Exchange& exchange, Deadline deadline) {
  if (!WinHttpQueryDataAvailable(exchange.request, nullptr) ||
      await_report(exchange, deadline) != Event::Done) {
    return std::nullopt;
  }
  const DWORD available = std::min<DWORD>(exchange.bytes_read, kReadPiece);
  if (available == 0) return 0;
  if (!WinHttpReadData(exchange.request, exchange.buffer.data(), available, nullptr) ||
      await_report(exchange, deadline) != Event::Done) {
    return std::nullopt;
  }
  return exchange.bytes_read;
}

// The start of a refusal's body, up to `excerpt_bytes`; what came before a
// failure is kept, the status being the answer.
std::string refusal_excerpt(Exchange& exchange, Deadline deadline, std::size_t excerpt_bytes) {
  std::string excerpt;
  while (excerpt.size() < excerpt_bytes) {
    const std::optional<std::size_t> piece = read_piece(exchange, deadline);
    if (!piece || *piece == 0) break;
    excerpt.append(exchange.buffer.data(), std::min(*piece, excerpt_bytes - excerpt.size()));
  }
  return excerpt;
}

// Hands a 2xx body to `read` until it has enough or the body ends.
// A connection closed before the announced length is a cut, not the end.
tl::expected<void, HttpGetError> stream_body(Exchange& exchange, const WinHttpRequest& settings,
                                             const StreamReader& read) {
  const std::optional<std::uint64_t> expected = announced_length(exchange.request);
  std::size_t streamed = 0;
  for (;;) {
    const std::optional<std::size_t> piece = read_piece(exchange, settings.deadline);
    if (!piece) return failure(HttpGetFailure::BodyRead);
    if (*piece == 0) {
      if (expected && streamed < *expected) return failure(HttpGetFailure::BodyRead);
      return {};
    }
    if (*piece > settings.max_body_bytes - streamed) return failure(HttpGetFailure::BodyTooLarge);
    streamed += *piece;
    if (!read(std::string_view(exchange.buffer.data(), *piece))) return {};
  }
}

std::string content_type(HINTERNET request) {
  const auto value = response_header(request, WINHTTP_QUERY_CONTENT_TYPE);
  return value ? platform::to_wtf8(*value) : std::string();
}

// Opens session, connection and request for `method`, runs `after_open` on
// the exchange, and closes the request whatever happens.
template <class Outcome, class AfterOpen>
Outcome with_exchange(const WinHttpRequest& settings, const wchar_t* method, AfterOpen after_open) {
  const Handle session(open_session(settings));
  if (!session) return failure(HttpGetFailure::Setup);
  const Handle connection(
      WinHttpConnect(session.get(), server_name(settings.host).c_str(), settings.port, 0));
  if (!connection) return failure(HttpGetFailure::Setup);
  // The target is sent as it is: the URL parser has already encoded it.
  const std::wstring target = platform::to_utf16(settings.target);
  const DWORD flags = (settings.secure ? WINHTTP_FLAG_SECURE : 0) | WINHTTP_FLAG_ESCAPE_DISABLE |
                      WINHTTP_FLAG_ESCAPE_DISABLE_QUERY;
  HINTERNET request = WinHttpOpenRequest(connection.get(), method, target.c_str(), nullptr,
                                         WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
  if (request == nullptr) return failure(HttpGetFailure::Setup);

  auto exchange = std::make_shared<Exchange>();
  exchange->request = request;
  exchange->through_proxy = settings.proxy.has_value();
  if (settings.secure) exchange->certificate_host = settings.host;
  if (!configure_request(request, settings) || !attach(request, exchange)) {
    exchange->close();
    return failure(HttpGetFailure::Setup);
  }
  try {
    Outcome outcome = after_open(*exchange);
    exchange->close();
    return outcome;
  } catch (...) {
    exchange->close();
    throw;
  }
}

}  // namespace

tl::expected<HttpGetResponse, HttpGetError> winhttp_get(const WinHttpRequest& settings) {
  return with_exchange<Outcome>(settings, L"GET", [&](Exchange& exchange) -> Outcome {
    const auto status = exchange_head(exchange, settings, nullptr);
    if (!status) return tl::unexpected(status.error());
    if (!is_success(*status)) return failure(HttpGetFailure::Status, *status);
    return read_body(exchange, *status, settings);
  });
}

tl::expected<HttpStreamResponse, HttpGetError> winhttp_post_stream(const WinHttpRequest& settings,
                                                                   const std::string& body,
                                                                   const StreamReader& read,
                                                                   std::size_t excerpt_bytes) {
  using StreamOutcome = tl::expected<HttpStreamResponse, HttpGetError>;
  const Clock::time_point started = Clock::now();
  return with_exchange<StreamOutcome>(settings, L"POST", [&](Exchange& exchange) -> StreamOutcome {
    const auto status = exchange_head(exchange, settings, &body);
    if (!status) return tl::unexpected(status.error());
    HttpStreamResponse response;
    response.status = *status;
    response.first_byte =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    response.content_type = content_type(exchange.request);
    if (!is_success(*status)) {
      response.refusal_body = refusal_excerpt(exchange, settings.deadline, excerpt_bytes);
      return response;
    }
    if (auto streamed = stream_body(exchange, settings, read); !streamed) {
      return tl::unexpected(streamed.error());
    }
    return response;
  });
}

}  // namespace tarvox::net
