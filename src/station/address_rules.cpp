#include "station/address_rules.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "formats/url/url.h"
#include "station/text_rules.h"

namespace tarvox::station {
namespace {

constexpr std::size_t kMaxKeyBytes = 4096;

constexpr const char* kBadKey = "请粘贴完整的 API 密钥，密钥中不能包含空格或换行。";
constexpr const char* kNotAUrl = "API 地址格式不正确，请填写完整的 https:// 地址。";
constexpr const char* kNotHttps = "API 地址需要使用 HTTPS；本机调试地址可以使用 HTTP。";
constexpr const char* kExtraParts = "API 地址不能包含账号、密码、查询参数或锚点。";
constexpr const char* kEndpointPath =
    "请填写 API 基础地址，不要包含 /responses 或 /messages 等接口路径。";

constexpr std::array<std::string_view, 3> kEndpointSuffixes = {"/responses", "/messages",
                                                               "/chat/completions"};
constexpr std::string_view kVersionSuffix = "/v1";

bool is_local_host(const url::Url& address) {
  return address.host == "localhost" || address.host == "127.0.0.1" || address.host == "[::1]";
}

bool uses_allowed_scheme(const url::Url& address) {
  return address.scheme == "https" || (address.scheme == "http" && is_local_host(address));
}

// A query or fragment counts even when empty: "https://host/?" is refused.
bool has_extra_parts(const url::Url& address) {
  return !address.host || !address.username.empty() || !address.password.empty() || address.query ||
         address.fragment;
}

std::string_view without_trailing_slashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

bool ends_in_an_endpoint(std::string_view path) {
  for (std::string_view suffix : kEndpointSuffixes) {
    if (path.ends_with(suffix)) return true;
  }
  return false;
}

// Seen through any number of trailing "/v1": the normalised address loses one
// of them, and is checked again whenever it is used, so an endpoint behind
// them would be refused later instead of now.
bool names_an_endpoint(std::string_view path) {
  while (!ends_in_an_endpoint(path)) {
    if (!path.ends_with(kVersionSuffix)) return false;
    path = without_trailing_slashes(path.substr(0, path.size() - kVersionSuffix.size()));
  }
  return true;
}

}  // namespace

Result<std::string> check_api_key(std::string_view key) {
  const std::string_view trimmed = trim_white_space(key);
  if (trimmed.empty() || trimmed.size() > kMaxKeyBytes || contains_white_space(trimmed) ||
      contains_control_character(trimmed)) {
    return fail(kBadKey);
  }
  return std::string(trimmed);
}

namespace {

Result<url::Url> parse_station_address(std::string_view address) {
  auto parsed = url::parse(trim_white_space(address));
  if (!parsed) return fail(kNotAUrl);
  if (!uses_allowed_scheme(*parsed)) return fail(kNotHttps);
  if (has_extra_parts(*parsed)) return fail(kExtraParts);
  return std::move(*parsed);
}

}  // namespace

Result<std::string> check_client_base_url(std::string_view address) {
  auto parsed = parse_station_address(address);
  if (!parsed) return fail(parsed.error());
  return std::string(without_trailing_slashes(url::serialize(*parsed)));
}

Result<std::string> normalize_base_url(std::string_view address) {
  auto parsed = parse_station_address(address);
  if (!parsed) return fail(parsed.error());

  const std::string full_path = url::pathname(*parsed);
  std::string_view path = without_trailing_slashes(full_path);
  if (names_an_endpoint(path)) return fail(kEndpointPath);
  if (path.ends_with(kVersionSuffix)) path.remove_suffix(kVersionSuffix.size());
  url::set_pathname(*parsed, path.empty() ? "/" : path);

  return std::string(without_trailing_slashes(url::serialize(*parsed)));
}

}  // namespace tarvox::station
