#include "adapters/api_key_members.h"

#include <optional>

#include "formats/json/json.h"
#include "formats/json_patch/text_style.h"
#include "formats/jsonc/jsonc.h"

namespace tarvox {
namespace {

constexpr std::string_view kVscodeList = "claudeCode.environmentVariables";

// Every JSON file the import writes reads as JSONC, byte-order mark or not.
std::optional<json::Value> document_of(std::string_view text) {
  if (text.starts_with(json_patch::kByteOrderMark)) {
    text.remove_prefix(json_patch::kByteOrderMark.size());
  }
  auto tree = jsonc::parse_tree(text);
  if (!tree) return std::nullopt;
  return jsonc::to_value(*tree);
}

// The string at `object`[name], when there is one.
std::optional<std::string> string_member(const json::Value& object, std::string_view name) {
  if (!object.is_object()) return std::nullopt;
  const auto found = object.find(std::string(name));
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

void take_member(const json::Value& object, std::string_view name, std::vector<std::string>& keys) {
  auto value = string_member(object, name);
  if (value && !value->empty()) keys.push_back(std::move(*value));
}

void take_vscode_entries(const json::Value& settings, std::vector<std::string>& keys) {
  const auto list = settings.find(std::string(kVscodeList));
  if (list == settings.end() || !list->is_array()) return;
  for (const json::Value& entry : *list) {
    if (string_member(entry, "name") == kAuthTokenVariable) take_member(entry, "value", keys);
  }
}

}  // namespace

std::vector<std::string> api_keys_in(FileKind kind, std::string_view text) {
  std::vector<std::string> keys;
  const bool holds_key = kind == FileKind::ClaudeSettings || kind == FileKind::ClaudeVscode ||
                         kind == FileKind::CodexAuth || kind == FileKind::ClaudeDesktopProfile;
  if (!holds_key) return keys;
  const auto document = document_of(text);
  if (!document || !document->is_object()) return keys;
  if (kind == FileKind::ClaudeSettings) {
    take_member(document->value("env", json::Value()), kAuthTokenVariable, keys);
  } else if (kind == FileKind::ClaudeVscode) {
    take_vscode_entries(*document, keys);
  } else {
    take_member(*document, kind == FileKind::CodexAuth ? kCodexKeyMember : kGatewayKeyMember, keys);
  }
  return keys;
}

}  // namespace tarvox
