#include "adapters/configured_station.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "adapters/api_key_members.h"
#include "formats/json/json.h"
#include "formats/jsonc/jsonc.h"
#include "formats/toml/toml_patch.h"
#include "storage/guarded_io.h"

namespace tarvox {
namespace {

constexpr const char* kUnreadable = "客户端的配置文件无法解析，无法读取当前配置。";

// Claude Code's aliases and the variables that say which model each means.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kAliases = {{
    {"sonnet", "ANTHROPIC_DEFAULT_SONNET_MODEL"},
    {"opus", "ANTHROPIC_DEFAULT_OPUS_MODEL"},
    {"haiku", "ANTHROPIC_DEFAULT_HAIKU_MODEL"},
}};

using Variables = json::Value;  // an object of name → string

std::string string_at(const json::Value& object, std::string_view name) {
  if (!object.is_object()) return "";
  const auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// The file's JSON value; null when there is no file.
Result<json::Value> read_json(platform::Platform& os, const ConfigLocations& locations,
                              FileKind kind, bool with_comments) {
  auto text = read_config(os, path_of(locations, kind));
  if (!text) return fail(text.error());
  if (!*text) return json::Value();
  if (with_comments) {
    auto tree = jsonc::parse_tree(**text);
    if (!tree) return fail(kUnreadable);
    return jsonc::to_value(*tree);
  }
  auto value = json::parse(**text);
  if (!value) return fail(kUnreadable);
  return std::move(*value);
}

// VS Code's list of {name, value} entries laid over the settings' variables.
void overlay_entries(Variables& variables, const json::Value& settings) {
  const json::Value list =
      settings.is_object() ? settings.value("claudeCode.environmentVariables", json::Value())
                           : json::Value();
  if (!list.is_array()) return;
  for (const json::Value& entry : list) {
    const std::string name = string_at(entry, "name");
    if (!name.empty() && entry.contains("value") && entry["value"].is_string()) {
      variables[name] = entry["value"];
    }
  }
}

std::string claude_model(const json::Value& settings, const Variables& variables) {
  std::string model = string_at(variables, "ANTHROPIC_MODEL");
  if (model.empty()) model = string_at(settings, "model");
  if (model.empty()) model = "sonnet";
  for (const auto& [alias, variable] : kAliases) {
    if (model == alias) return string_at(variables, variable);
  }
  return model;
}

Result<ConfiguredStation> claude_code(platform::Platform& os, const ConfigLocations& locations,
                                      bool in_vscode) {
  auto settings = read_json(os, locations, FileKind::ClaudeSettings, false);
  if (!settings) return fail(settings.error());
  Variables variables = settings->is_object() && (*settings)["env"].is_object()
                            ? (*settings)["env"]
                            : Variables::object();
  if (in_vscode) {
    auto editor = read_json(os, locations, FileKind::ClaudeVscode, true);
    if (!editor) return fail(editor.error());
    overlay_entries(variables, *editor);
  }
  ConfiguredStation station;
  station.base_url = string_at(variables, "ANTHROPIC_BASE_URL");
  station.api_key = string_at(variables, kAuthTokenVariable);
  if (station.api_key.empty()) {
    station.api_key = string_at(variables, "ANTHROPIC_API_KEY");
    station.key_as_x_api_key = !station.api_key.empty();
  }
  station.model = claude_model(*settings, variables);
  return station;
}

Result<ConfiguredStation> claude_desktop(platform::Platform& os, const ConfigLocations& locations) {
  auto profile = read_json(os, locations, FileKind::ClaudeDesktopProfile, false);
  if (!profile) return fail(profile.error());
  ConfiguredStation station;
  if (string_at(*profile, "inferenceProvider") != "gateway") return station;
  station.base_url = string_at(*profile, "inferenceGatewayBaseUrl");
  station.api_key = string_at(*profile, kGatewayKeyMember);
  station.key_as_x_api_key = string_at(*profile, "inferenceGatewayAuthScheme") == "x-api-key";
  const json::Value models = profile->value("inferenceModels", json::Value());
  if (models.is_array() && !models.empty() && models[0].is_string()) {
    station.model = models[0].get<std::string>();
  }
  return station;
}

// The provider Codex uses: "openai" (its own, redirected by openai_base_url)
// unless model_provider names another.
Result<ConfiguredStation> codex(platform::Platform& os, const ConfigLocations& locations) {
  const std::string path = path_of(locations, FileKind::CodexConfig);
  auto text = read_config(os, path);
  if (!text) return fail(text.error());
  std::optional<std::string_view> content;
  if (*text) content = **text;
  const auto document = toml::parse_toml(content, path);
  if (!document) return fail(kUnreadable);
  const std::string provider = toml::find_string(*document, {"model_provider"}).value_or("openai");
  ConfiguredStation station;
  station.base_url =
      (provider == "openai" ? toml::find_string(*document, {"openai_base_url"})
                            : toml::find_string(*document, {"model_providers", provider, "base_url"}))
          .value_or("");
  station.model = toml::find_string(*document, {"model"}).value_or("");
  auto auth = read_json(os, locations, FileKind::CodexAuth, false);
  if (!auth) return fail(auth.error());
  station.api_key = string_at(*auth, kCodexKeyMember);
  return station;
}

}  // namespace

Result<ConfiguredStation> read_configured_station(platform::Platform& os,
                                                  const ConfigLocations& locations, Client client) {
  switch (client) {
    case Client::Claude:
      return claude_code(os, locations, false);
    case Client::ClaudeVscode:
      return claude_code(os, locations, true);
    case Client::ClaudeDesktop:
      return claude_desktop(os, locations);
    case Client::Codex:
    case Client::CodexDesktop:
      break;
  }
  return codex(os, locations);
}

}  // namespace tarvox
