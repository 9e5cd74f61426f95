#include "station/transport_messages.h"

namespace tarvox::station {
namespace {

constexpr const char* kNoClient = "无法初始化网络连接。";
constexpr const char* kTimedOut = "连接超时，请检查网络和 API 地址。";
constexpr const char* kUnreachable = "无法连接 API，请检查网络、证书和 API 地址。";

}  // namespace

std::optional<std::string> transport_message(net::HttpGetFailure failure) {
  switch (failure) {
    case net::HttpGetFailure::Setup:
      return kNoClient;
    case net::HttpGetFailure::TimedOut:
      return kTimedOut;
    case net::HttpGetFailure::Transport:
      return kUnreachable;
    case net::HttpGetFailure::Status:
    case net::HttpGetFailure::BodyTooLarge:
    case net::HttpGetFailure::BodyRead:
      break;
  }
  return std::nullopt;
}

}  // namespace tarvox::station
