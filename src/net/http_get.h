#pragma once
// One HTTP GET with the program's fixed transport rules: a fresh client per
// call, one overall time limit, redirects never followed, a proxy only as
// given, TLS verified against the embedded public roots alone.

#include <chrono>
#include <cstddef>
#include <string>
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

}  // namespace tarvox::net
