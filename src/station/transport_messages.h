#pragma once
// The messages every request to a station shares: its transport failures and
// the refusals that mean the same whatever was asked.

#include <optional>
#include <string>

#include "net/http_get.h"

namespace tarvox::station {

inline constexpr const char* kKeyRejected = "密钥未通过验证，请检查是否复制完整。";
inline constexpr const char* kForbidden = "此密钥没有访问权限，请检查分组、有效期或账户状态。";
inline constexpr const char* kRateLimited = "请求过于频繁或额度受限，请稍后重试。";

// The message of a failure before any answer (the client could not be set
// up, the time limit, any other transport failure); none for the others.
std::optional<std::string> transport_message(net::HttpGetFailure failure);

}  // namespace tarvox::station
