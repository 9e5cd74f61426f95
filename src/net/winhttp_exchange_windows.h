#pragma once
// One GET, or one streamed POST, through WinHTTP in its asynchronous mode, so that every wait has the
// request's deadline and passing it closes the request, which is how WinHTTP
// lets a request be abandoned at any point. A fresh session per call, nothing
// kept between calls: no connection, cookie or credential.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tl/expected.hpp>
#include <vector>

#include "net/http_get.h"
#include "net/proxy_address.h"
#include "net/tcp_connection_windows.h"

namespace tarvox::net {

struct WinHttpRequest {
  bool secure = false;
  std::string host;  // a URL host: a domain, dotted IPv4 or bracketed IPv6
  std::uint16_t port = 0;
  std::string target;  // path and query, already percent-encoded
  const std::vector<std::string>* headers = nullptr;
  std::optional<ProxyAddress> proxy;  // an http:// proxy, or none for a direct connection
  Deadline deadline;
  std::size_t max_body_bytes = 0;
};

tl::expected<HttpGetResponse, HttpGetError> winhttp_get(const WinHttpRequest& request);

// A POST of `body` whose answer is read as http_post_stream describes.
tl::expected<HttpStreamResponse, HttpGetError> winhttp_post_stream(const WinHttpRequest& request,
                                                                   const std::string& body,
                                                                   const StreamReader& read,
                                                                   std::size_t excerpt_bytes);

}  // namespace tarvox::net
