#include "adapters/claude_settings.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "adapters/api_key_members.h"
#include "adapters/json_file_change.h"
#include "adapters/provider_variables.h"
#include "formats/json/json.h"
#include "formats/json_patch/json_patch.h"

namespace tarvox {
namespace {

using json_patch::PatchPlan;
using json_patch::RemoveMatching;
using json_patch::SetValue;

// Root settings that route Claude Code elsewhere or pick other models or
// credentials.
constexpr std::array<std::string_view, 13> kReplacedRootKeys = {
    "apiKeyHelper",
    "apiBaseUrl",
    "primaryModel",
    "smallFastModel",
    "apiKey",
    "model",
    "fallbackModel",
    "modelOverrides",
    "modelPicker",
    "advisorModel",
    "awsAuthRefresh",
    "awsCredentialExport",
    "gcpAuthRefresh",
};

// Every model slot Claude Code fills on its own points at the default model.
constexpr std::array<std::string_view, 5> kDefaultModelVariables = {
    "ANTHROPIC_DEFAULT_HAIKU_MODEL", "ANTHROPIC_DEFAULT_SONNET_MODEL",
    "ANTHROPIC_DEFAULT_OPUS_MODEL", "ANTHROPIC_DEFAULT_FABLE_MODEL", "CLAUDE_CODE_SUBAGENT_MODEL"};

constexpr const char* kOptionDescription = "通过所选中转站调用";

bool is_replaced_root_key(std::string_view key) {
  return std::ranges::find(kReplacedRootKeys, key) != kReplacedRootKeys.end();
}

json::Value model_picker(const ImportPlan& plan) {
  json::Value options = json::Value::array();
  for (const std::string& id : plan.selected_models) {
    json::Value option = json::Value::object();
    option["model"] = id;
    option["label"] = id;
    option["description"] = kOptionDescription;
    options.push_back(std::move(option));
  }
  json::Value picker = json::Value::object();
  picker["replaceBuiltInOptions"] = true;
  picker["options"] = std::move(options);
  return picker;
}

void set_env(PatchPlan& patch, std::string_view name, std::string value) {
  patch.sets.push_back(SetValue{.target = {"env", std::string(name)}, .value = std::move(value)});
}

PatchPlan claude_settings_patch(const ImportPlan& plan) {
  PatchPlan patch;
  patch.removals.push_back(RemoveMatching{.object_path = {}, .rule = is_replaced_root_key});
  patch.removals.push_back(RemoveMatching{.object_path = {"env"}, .rule = is_provider_variable});

  patch.sets.push_back(SetValue{.target = {"model"}, .value = plan.default_model});
  patch.sets.push_back(SetValue{.target = {"modelPicker"}, .value = model_picker(plan)});
  patch.sets.push_back(SetValue{.target = {"availableModels"}, .value = plan.selected_models});
  set_env(patch, "ANTHROPIC_BASE_URL", plan.base_url);
  set_env(patch, kAuthTokenVariable, plan.api_key);
  for (std::string_view name : kDefaultModelVariables) set_env(patch, name, plan.default_model);
  set_env(patch, "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1");
  return patch;
}

}  // namespace

Result<FileChange> plan_claude_settings(platform::Platform& os, const ConfigLocations& locations,
                                        const ImportPlan& plan) {
  return patch_json_file(os, locations, FileKind::ClaudeSettings, claude_settings_patch(plan));
}

}  // namespace tarvox
