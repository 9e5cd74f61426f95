#include "adapters/desktop_config.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

#include "adapters/api_key_members.h"
#include "adapters/desktop_library.h"
#include "adapters/json_file_change.h"
#include "formats/json_patch/json_patch.h"
#include "storage/guarded_io.h"

namespace tarvox {
namespace {

using KeyValues = std::vector<std::pair<std::string, json::Value>>;

constexpr const char* kIncompatibleModel =
    "Claude 桌面版需要 claude-sonnet-*、claude-opus-*、claude-haiku-* 或 claude-fable-* 模型 ID。"
    "请只勾选兼容模型；其他别名需要中转站提供 Claude 路由。";

constexpr std::string_view kProviderPrefix = "anthropic/";
constexpr std::array<std::string_view, 4> kModelFamilies = {
    "claude-sonnet-", "claude-opus-", "claude-haiku-", "claude-fable-"};

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The default model leads: the app offers the first model first.
json::Value gateway_models(const ImportPlan& plan) {
  json::Value models = json::Value::array();
  models.push_back(plan.default_model);
  for (const std::string& model : plan.selected_models) {
    if (model != plan.default_model) models.push_back(model);
  }
  return models;
}

KeyValues profile_fields(const ImportPlan& plan) {
  return {
      {"inferenceProvider", "gateway"},
      {"inferenceGatewayBaseUrl", plan.base_url},
      {std::string(kGatewayKeyMember), plan.api_key},
      {"inferenceGatewayAuthScheme", "bearer"},
      {"inferenceCredentialKind", "static"},
      {"modelDiscoveryEnabled", false},
      {"inferenceModels", gateway_models(plan)},
  };
}

KeyValues third_party_mode() { return {{"deploymentMode", "3p"}}; }

Result<FileChange> plan_library(platform::Platform& os, const ConfigLocations& locations) {
  auto before = read_config(os, path_of(locations, FileKind::ClaudeDesktopMeta));
  if (!before) return fail(before.error());
  std::optional<std::string_view> text;
  if (*before) text = **before;
  auto after = library_with_own_profile(text);
  if (!after) return fail(after.error());
  return FileChange{FileKind::ClaudeDesktopMeta, std::move(*before), std::move(*after)};
}

}  // namespace

bool is_claude_desktop_model(std::string_view model_id) {
  const std::string lower = ascii_lower(model_id);
  std::string_view rest = lower;
  if (rest.starts_with(kProviderPrefix)) rest.remove_prefix(kProviderPrefix.size());
  // No family name is a prefix of another, so the first match decides.
  for (const std::string_view family : kModelFamilies) {
    if (!rest.starts_with(family)) continue;
    const std::string_view variant = rest.substr(family.size());
    // Bracketed suffixes such as "[1m]" are aliases of other clients, not
    // model ids the app can send.
    return !variant.empty() && variant.find('[') == std::string_view::npos;
  }
  return false;
}

Result<std::vector<FileChange>> plan_claude_desktop(platform::Platform& os,
                                                    const ConfigLocations& locations,
                                                    const ImportPlan& plan) {
  // Checked before any file is read: an incompatible model fails alone.
  if (!std::all_of(plan.selected_models.begin(), plan.selected_models.end(),
                   is_claude_desktop_model)) {
    return fail(kIncompatibleModel);
  }
  // In the order of the returned changes; the first failure stops the rest, so
  // later files are not even read.
  const std::array<std::function<Result<FileChange>()>, 4> steps = {
      [&] {
        return set_json_keys(os, locations, FileKind::ClaudeDesktopProfile, profile_fields(plan));
      },
      [&] { return plan_library(os, locations); },
      [&] {
        return set_json_keys(os, locations, FileKind::ClaudeThreepConfig, third_party_mode());
      },
      [&] {
        return set_json_keys(os, locations, FileKind::ClaudeDesktopConfig, third_party_mode());
      },
  };
  std::vector<FileChange> changes;
  for (const auto& step : steps) {
    auto change = step();
    if (!change) return fail(change.error());
    changes.push_back(std::move(*change));
  }
  return changes;
}

Result<FileChange> set_json_keys(platform::Platform& os, const ConfigLocations& locations,
                                 FileKind kind,
                                 const std::vector<std::pair<std::string, json::Value>>& pairs) {
  json_patch::PatchPlan patch;
  for (const auto& [key, value] : pairs) {
    patch.sets.push_back(json_patch::SetValue{.target = {key}, .value = value});
  }
  return patch_json_file(os, locations, kind, patch);
}

}  // namespace tarvox
