#include "station/probe_request.h"

#include "formats/json/json.h"

namespace tarvox::station {
namespace {

constexpr const char* kWord = "Hello";
constexpr int kMaxTokens = 16;
// Reasoning models spend part of the limit before any text.
constexpr int kMaxOutputTokens = 256;

constexpr const char* kAnthropicVersion = "2023-06-01";
constexpr const char* kClaudeCodeBetas =
    "claude-code-20250219,interleaved-thinking-2025-05-14,context-management-2025-06-27,"
    "mid-conversation-tool-changes-2026-07-01,thinking-token-count-2026-05-13,"
    "advanced-tool-use-2025-11-20,effort-2025-11-24";
constexpr const char* kCodexOriginator = "codex_cli_rs";

std::vector<std::string> messages_headers(const ProbeTarget& target) {
  const std::string key = target.key_header == KeyHeader::XApiKey
                              ? "x-api-key: " + target.api_key
                              : "Authorization: Bearer " + target.api_key;
  return {"Accept: application/json",
          key,
          "Content-Type: application/json",
          std::string("User-Agent: claude-cli/") + kClaudeCodeVersion + " (external, cli)",
          std::string("anthropic-beta: ") + kClaudeCodeBetas,
          std::string("anthropic-version: ") + kAnthropicVersion,
          "x-app: cli"};
}

std::vector<std::string> responses_headers(const ProbeTarget& target) {
  return {"accept: text/event-stream", "content-type: application/json",
          "authorization: Bearer " + target.api_key,
          std::string("originator: ") + kCodexOriginator,
          std::string("user-agent: ") + kCodexOriginator + "/" + kCodexVersion};
}

json::Value messages_body(const ProbeTarget& target) {
  const json::Value text = {{"type", "text"}, {"text", kWord}};
  const json::Value message = {{"role", "user"}, {"content", json::Value::array({text})}};
  return {{"model", target.model},
          {"messages", json::Value::array({message})},
          {"max_tokens", kMaxTokens},
          {"stream", true}};
}

json::Value responses_body(const ProbeTarget& target) {
  const json::Value text = {{"type", "input_text"}, {"text", kWord}};
  const json::Value message = {
      {"type", "message"}, {"role", "user"}, {"content", json::Value::array({text})}};
  return {{"model", target.model},
          {"stream", true},
          {"input", json::Value::array({message})},
          {"store", false},
          {"max_output_tokens", kMaxOutputTokens}};
}

}  // namespace

std::string probe_url(const ProbeTarget& target) {
  if (target.protocol == Protocol::AnthropicMessages) {
    return target.base_url + "/v1/messages?beta=true";
  }
  return target.base_url + "/responses";
}

std::vector<std::string> probe_headers(const ProbeTarget& target) {
  return target.protocol == Protocol::AnthropicMessages ? messages_headers(target)
                                                        : responses_headers(target);
}

std::optional<std::string> probe_body(const ProbeTarget& target) {
  const json::Value body = target.protocol == Protocol::AnthropicMessages ? messages_body(target)
                                                                          : responses_body(target);
  return json::write_compact(body);
}

}  // namespace tarvox::station
