#include "net/http_get.h"

#include <optional>
#include <utility>

#include "formats/url/url.h"
#include "net/no_proxy.h"
#include "net/proxy_address.h"
#include "net/server_probe_windows.h"
#include "net/winhttp_exchange_windows.h"

namespace tarvox::net {
namespace {

using Outcome = tl::expected<HttpGetResponse, HttpGetError>;

Outcome failure(HttpGetFailure kind) { return tl::unexpected(HttpGetError{kind, 0}); }

// The URL split for WinHTTP, or none when it is not an http(s) URL with a host.
std::optional<WinHttpRequest> split_url(std::string_view text) {
  const auto url = url::parse(text);
  if (!url || (url->scheme != "http" && url->scheme != "https") || !url->host ||
      url->host->empty()) {
    return std::nullopt;
  }
  WinHttpRequest request;
  request.secure = url->scheme == "https";
  request.host = *url->host;
  request.port = url->port.value_or(request.secure ? 443 : 80);
  request.target = url::pathname(*url) + (url->query ? "?" + *url->query : "");
  return request;
}

// The proxy the request goes through, by the same rules as the Linux build.
// WinHTTP speaks to http:// proxies only: any other kind is a proxy failure.
tl::expected<std::optional<ProxyAddress>, HttpGetFailure> proxy_for(const ProxySettings& settings,
                                                                     std::string_view host) {
  if (settings.proxy.empty() || bypasses_proxy(host, settings.no_proxy)) return std::nullopt;
  auto address = parse_proxy_address(settings.proxy);
  if (!address || address->scheme != "http") return tl::unexpected(HttpGetFailure::Transport);
  return address;
}

// The request split for WinHTTP with its proxy, after the station has shown
// a trusted certificate on a connection of our own when it speaks https.
//
// WinHTTP cannot be stopped for certain once it has a connection (Wine's
// sends the request whatever happens in its callback), so an https station
// first shows its certificate on a connection of our own; WinHTTP's
// connection is checked again just before the request leaves.
tl::expected<WinHttpRequest, HttpGetFailure> prepared(const HttpGetRequest& request) {
  const Deadline deadline = std::chrono::steady_clock::now() + request.time_limit;
  auto settings = split_url(request.url);
  if (!settings) return tl::unexpected(HttpGetFailure::Transport);
  auto proxy = proxy_for(request.proxy, settings->host);
  if (!proxy) return tl::unexpected(proxy.error());
  settings->proxy = *proxy;
  settings->headers = &request.headers;
  settings->deadline = deadline;
  settings->max_body_bytes = request.max_body_bytes;
  if (settings->secure) {
    switch (probe_station({settings->host, settings->port}, settings->proxy, deadline)) {
      case ProbeOutcome::Trusted:
        break;
      case ProbeOutcome::TimedOut:
        return tl::unexpected(HttpGetFailure::TimedOut);
      case ProbeOutcome::Refused:
        return tl::unexpected(HttpGetFailure::Transport);
    }
  }
  return std::move(*settings);
}

}  // namespace

tl::expected<HttpGetResponse, HttpGetError> http_get(const HttpGetRequest& request) {
  auto settings = prepared(request);
  if (!settings) return failure(settings.error());
  return winhttp_get(*settings);
}

tl::expected<HttpStreamResponse, HttpGetError> http_post_stream(const HttpPostRequest& request,
                                                                const StreamReader& read,
                                                                std::size_t excerpt_bytes) {
  auto settings = prepared(request.transport);
  if (!settings) return tl::unexpected(HttpGetError{settings.error(), 0});
  return winhttp_post_stream(*settings, request.body, read, excerpt_bytes);
}

}  // namespace tarvox::net
