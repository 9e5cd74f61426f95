#pragma once
// One HTTP GET, or one POST whose answer is read as it streams, with the
// program's fixed transport rules: a fresh client per call, one overall time
// limit, redirects never followed, a proxy only as given, TLS verified against
// the embedded public roots alone.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

#include "net/proxy_environment.h"

namespace tarvox::net {

struct HttpGetRequest {
  std::string url;
  // "Name: value" lines sent as they are, and no other header of ours. They
  // may carry a secret: never printed.
  std::vector<std::string> headers;
  ProxySettings proxy;
  // Covers everything: name lookup, connection, TLS, sending, head and body.
  std::chrono::milliseconds time_limit{0};
  std::size_t max_body_bytes = 0;
};

enum class HttpGetFailure {
  Setup,         // the client could not be created or configured
  TimedOut,      // the time limit ran out before the response head was complete
  Transport,     // any other failure before the response head was complete
  Status,        // the head carries a status outside 200..299; the body is not read
  BodyTooLarge,  // the body would pass max_body_bytes; reading stopped there
  BodyRead,      // any failure after the head, the time limit included
};

struct HttpGetError {
  HttpGetFailure failure = HttpGetFailure::Setup;
  long status = 0;  // set for Status
};

struct HttpGetResponse {
  long status = 0;
  std::string body;
};

tl::expected<HttpGetResponse, HttpGetError> http_get(const HttpGetRequest& request);

// A POST of `body` under the same rules as the GET; `max_body_bytes` caps
// what is read of the answer, streamed or refused.
struct HttpPostRequest {
  HttpGetRequest transport;
  std::string body;  // sent as it is; its type is one of `transport.headers`
};

// Takes each piece of a 2xx body as it arrives; false once it has read
// enough, which ends the transfer as complete.
using StreamReader = std::function<bool(std::string_view piece)>;

struct HttpStreamResponse {
  long status = 0;
  std::string content_type;  // as the head gives it, "" when it gives none
  // From the start of the call to the first byte of the answer's head.
  std::chrono::milliseconds first_byte{0};
  // A status outside 200..299: the start of its body, up to `excerpt_bytes`
  // (redirects are never followed). Empty for a 2xx answer.
  std::string refusal_body;
};

// Failures are those of the GET but Status, which is an answer here, and
// BodyTooLarge, which only a 2xx body passing the cap gives.
tl::expected<HttpStreamResponse, HttpGetError> http_post_stream(const HttpPostRequest& request,
                                                                const StreamReader& read,
                                                                std::size_t excerpt_bytes);

}  // namespace tarvox::net
