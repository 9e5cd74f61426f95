#include "station/probe_verdict.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "station/text_rules.h"
#include "station/transport_messages.h"
#include "util/key_mask.h"

namespace tarvox::station {
namespace {

constexpr const char* kNoMessages =
    "此地址没有提供 Anthropic Messages 接口（/v1/messages），Claude 客户端无法通过它工作。"
    "请检查 API 基础地址，并确认中转站支持 Claude 客户端。";
constexpr const char* kNoResponses =
    "此地址没有提供 OpenAI Responses 接口（/responses），Codex 无法通过它工作。"
    "请检查 API 基础地址，并确认中转站支持 Responses 接口。";

constexpr std::array<std::string_view, 3> kRateCodes = {"rate_limit_exceeded",
                                                         "insufficient_quota", "rate_limit_error"};

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) {
    return static_cast<char>(std::tolower(c));
  });
  return lower;
}

std::string string_member(const json::Value& object, const char* name) {
  const auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The innermost error object: {"error": {...}} nests it, possibly twice.
const json::Value& error_object(const json::Value& value) {
  const json::Value* current = &value;
  for (int depth = 0; depth < 2; ++depth) {
    const auto found = current->find("error");
    if (found == current->end() || !found->is_object()) break;
    current = &*found;
  }
  return *current;
}

StationRefusal refusal_from(long status, const json::Value& value, std::string_view fallback) {
  StationRefusal refusal;
  refusal.status = status;
  if (value.is_object()) {
    const json::Value& error = error_object(value);
    refusal.type = string_member(error, "type");
    refusal.code = string_member(error, "code");
    refusal.message = string_member(error, "message");
  }
  if (refusal.message.empty()) refusal.message = fallback;
  return refusal;
}

bool names_model(const StationRefusal& refusal) {
  if (refusal.code == "model_not_found") return true;
  const std::string text = lower_ascii(refusal.type + " " + refusal.message);
  return text.find("model") != std::string::npos || refusal.message.find("模型") != std::string::npos;
}

bool is_key_refusal(const StationRefusal& refusal) {
  return refusal.status == 401 || refusal.type == "authentication_error" ||
         refusal.code == "invalid_api_key";
}

bool is_rate_limit(const StationRefusal& refusal) {
  return refusal.status == 429 || std::ranges::find(kRateCodes, refusal.code) != kRateCodes.end() ||
         std::ranges::find(kRateCodes, refusal.type) != kRateCodes.end();
}

std::string with_excerpt(std::string lead, const StationRefusal& refusal, std::string_view key) {
  const std::string quoted = excerpt_of(refusal.message, key);
  if (quoted.empty()) return lead + "，请稍后重试。";
  return lead + "：" + quoted;
}

std::string status_text(long status) { return "（HTTP " + std::to_string(status) + "）"; }

std::string other_refusal(const StationRefusal& refusal, std::string_view key) {
  if (refusal.status == 0) return with_excerpt("中转站在回答中报告了错误", refusal, key);
  if (refusal.status >= 500) {
    return with_excerpt("中转站出错" + status_text(refusal.status), refusal, key);
  }
  if (refusal.status >= 300 && refusal.status <= 399) {
    return "中转站要求转到其他地址" + status_text(refusal.status) +
           "，测试不会跟随跳转，请检查 API 地址。";
  }
  return with_excerpt("中转站拒绝了测试请求" + status_text(refusal.status), refusal, key);
}

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// At most `count` characters of UTF-8 text, never half of one.
std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t taken = 0; end < text.size(); ++end) {
    if (!is_continuation(text[end]) && taken++ == count) break;
  }
  return std::string(text.substr(0, end));
}

std::string collapsed(std::string_view text) {
  std::string out;
  bool space = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte <= 0x20 || byte == 0x7F) {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += text[at];
  }
  return out;
}

// The text without a start of the key at its very end: a body read only up to
// the excerpt's cap may stop inside the key, where no mask would find it. A
// start too short to tell anything (the common "sk-") is left.
constexpr std::size_t kTellingStart = 4;

std::string_view without_key_start(std::string_view text, std::string_view api_key) {
  if (api_key.empty()) return text;
  for (std::size_t length = std::min(api_key.size() - 1, text.size()); length >= kTellingStart;
       --length) {
    if (text.ends_with(api_key.substr(0, length))) return text.substr(0, text.size() - length);
  }
  return text;
}

}  // namespace

StationRefusal refusal_of(long status, std::string_view body) {
  const auto parsed = json::parse(body);
  return refusal_from(status, parsed ? *parsed : json::Value(), body);
}

StationRefusal refusal_of_event(const json::Value& data) {
  if (data.is_object()) {
    const auto response = data.find("response");
    if (response != data.end() && response->is_object()) return refusal_from(0, *response, "");
  }
  return refusal_from(0, data, "");
}

std::string refusal_message(const StationRefusal& refusal, Protocol protocol,
                            std::string_view model, std::string_view api_key) {
  if (is_key_refusal(refusal)) return kKeyRejected;
  if (is_rate_limit(refusal)) return kRateLimited;
  if (refusal.status != 405 && names_model(refusal)) {
    return "此密钥不能使用模型 " + std::string(model) + "，请在中转站确认分组中有此模型。";
  }
  if (refusal.status == 403 || refusal.type == "permission_error") return kForbidden;
  if (refusal.status == 404 || refusal.status == 405) return protocol_missing_message(protocol);
  return other_refusal(refusal, api_key);
}

std::string protocol_missing_message(Protocol protocol) {
  return protocol == Protocol::AnthropicMessages ? kNoMessages : kNoResponses;
}

std::string excerpt_of(std::string_view text, std::string_view api_key) {
  const std::optional<std::string> masked =
      mask_keys(std::string(without_key_start(text, api_key)), {std::string(api_key)});
  return first_characters(collapsed(trim_white_space(*masked)), kExcerptCharacters);
}

}  // namespace tarvox::station
