#include "station/catalog_request.h"

#include <string>

#include "station/catalog.h"
#include "station/transport_messages.h"
#include "net/http_get.h"

namespace tarvox::station {
namespace {

constexpr const char* kNoCatalogHere =
    "此地址没有提供模型目录，请检查 API 基础地址。首版需要 /v1/models 接口。";
constexpr const char* kTooLarge = "模型目录过大，配置尚未写入。";
constexpr const char* kReadFailed = "读取模型目录失败，请重试。";
constexpr const char* kNotJson = "API 返回的模型目录不是有效 JSON。";
constexpr const char* kNoModels = "密钥返回的模型目录为空，请检查分组是否有可用模型。";

constexpr std::string_view kCodexQuery = "?client_version=0.130.0";

bool is_codex(Client client) { return client == Client::Codex || client == Client::CodexDesktop; }

std::string catalog_url(std::string_view base_url, Client client) {
  std::string url = std::string(base_url) + "/v1/models";
  if (is_codex(client)) url += kCodexQuery;
  return url;
}

std::string_view scheme_of(std::string_view url) { return url.substr(0, url.find(':')); }

std::string status_message(long status) {
  switch (status) {
    case 401:
      return kKeyRejected;
    case 403:
      return kForbidden;
    case 404:
    case 405:
      return kNoCatalogHere;
    case 429:
      return kRateLimited;
    default:
      return "模型目录暂时不可用（HTTP " + std::to_string(status) + "），配置尚未写入。";
  }
}

std::string failure_message(const net::HttpGetError& error) {
  if (auto message = transport_message(error.failure)) return *message;
  switch (error.failure) {
    case net::HttpGetFailure::Status:
      return status_message(error.status);
    case net::HttpGetFailure::BodyTooLarge:
      return kTooLarge;
    default:
      return kReadFailed;
  }
}

}  // namespace

Result<Catalog> fetch_catalog(std::string_view base_url, std::string_view api_key, Client client,
                              platform::Platform& os, std::chrono::milliseconds time_limit) {
  net::HttpGetRequest request;
  request.url = catalog_url(base_url, client);
  request.headers = {"Authorization: Bearer " + std::string(api_key), "Accept: application/json"};
  request.proxy = net::proxy_from_environment(os, scheme_of(base_url));
  request.time_limit = time_limit;
  request.max_body_bytes = MAX_CATALOG_BYTES;

  auto response = net::http_get(request);
  if (!response) return fail(failure_message(response.error()));

  auto document = json::parse(response->body);
  if (!document) return fail(kNotJson);
  std::vector<ModelEntry> models = list_models(*document);
  if (models.empty()) return fail(kNoModels);
  return Catalog{std::move(*document), std::move(models)};
}

}  // namespace tarvox::station
