#include "shell/gtk/page_scheme.h"

#include <string>

#include "shell/page_assets.h"
#include "shell/page_url.h"

namespace tarvox::shell::gtk {
namespace {

void refuse(WebKitURISchemeRequest* request, const char* url) {
  GError* error =
      g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "程序中没有这个页面文件：%s。", url);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void respond(WebKitURISchemeRequest* request, const PageAsset& asset) {
  // The bytes are part of the program: the stream borrows them.
  GInputStream* body = g_memory_input_stream_new_from_data(
      asset.bytes.data(), static_cast<gssize>(asset.bytes.size()), nullptr);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(body, static_cast<gint64>(asset.bytes.size()));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  const std::string media_type(media_type_of(asset.path));
  webkit_uri_scheme_response_set_content_type(response, media_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(body);
}

void on_request(WebKitURISchemeRequest* request, gpointer /*unused*/) {
  const char* url = webkit_uri_scheme_request_get_uri(request);
  const PageAsset* asset = find_page_asset(embedded_page_assets(), url);
  if (asset == nullptr) {
    refuse(request, url);
  } else {
    respond(request, *asset);
  }
}

}  // namespace

void serve_page_assets(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kPageScheme, on_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
}

}  // namespace tarvox::shell::gtk
