#include "adapters/codex_config.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "adapters/codex_auth.h"
#include "adapters/json_file_change.h"
#include "formats/toml/patch_plan.h"
#include "formats/toml/toml_patch.h"
#include "platform/paths.h"
#include "storage/guarded_io.h"
#include "util/utf8.h"

namespace tarvox {
namespace {

using toml::KeyPath;
using toml::PlanTable;
using toml::PlanValue;

constexpr const char* kActiveProfile =
    "Codex 当前启用了自定义 profile，请先切回默认配置后再导入，避免配置被覆盖。";
constexpr const char* kProviderId = "tarvox-connect";
// ASCII white space; TOML's own (space, tab) and line breaks among it.
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

// A selected profile would override the keys written here.
bool has_active_profile(const toml::Document& document) {
  const auto profile = toml::find_string(document, {"profile"});
  return profile && profile->find_first_not_of(kWhiteSpace) != std::string::npos;
}

PlanTable provider_table(const ImportPlan& plan) {
  return PlanTable{{{"name", "Tarvox Connect"},
                    {"base_url", codex_base_url(plan)},
                    {"wire_api", "responses"},
                    {"requires_openai_auth", true},
                    {"supports_websockets", false}}};
}

// Settings that would pick other models, reasoning levels or endpoints than
// the station's.
toml::PatchPlan codex_patch(const ImportPlan& plan) {
  toml::PatchPlan patch;
  patch.removals = {{"agents", "default_subagent_model"},
                    {"agents", "default_subagent_reasoning_effort"},
                    {"memories", "extract_model"},
                    {"memories", "consolidation_model"},
                    {"model_reasoning_effort"},
                    {"plan_mode_reasoning_effort"},
                    {"review_model"},
                    {"model_catalog_json"},
                    {"openai_base_url"},
                    {"experimental_bearer_token"},
                    {"base_url"},
                    {"wire_api"}};
  patch.assignments = {{{"model"}, PlanValue(plan.default_model)},
                       {{"model_provider"}, PlanValue(kProviderId)},
                       {{"cli_auth_credentials_store"}, PlanValue("file")},
                       {{"web_search"}, PlanValue("disabled")},
                       {{"model_providers", kProviderId}, provider_table(plan)},
                       {{"openai_base_url"}, PlanValue(codex_base_url(plan))}};
  return patch;
}

// The catalog file is replaced by the plan's text, and config.toml names it.
Result<FileChange> add_catalog(platform::Platform& os, const ConfigLocations& locations,
                               const std::string& catalog, toml::PatchPlan& patch) {
  const std::string path = path_of(locations, FileKind::CodexCatalog);
  patch.assignments.push_back({{"model_catalog_json"}, PlanValue(path)});
  auto before = read_config(os, path);
  if (!before) return fail(before.error());
  return FileChange{FileKind::CodexCatalog, std::move(*before), catalog};
}

}  // namespace

std::string codex_base_url(const ImportPlan& plan) { return plan.base_url + "/v1"; }

Result<std::vector<FileChange>> plan_codex_changes(platform::Platform& os,
                                                   const ConfigLocations& locations,
                                                   const ImportPlan& plan) {
  const std::string config_path = path_of(locations, FileKind::CodexConfig);
  const std::string shown_path = platform::display(config_path);
  auto before = read_config(os, config_path);
  if (!before) return fail(before.error());
  std::optional<std::string_view> text;
  if (*before) text = **before;

  const auto document = toml::parse_toml(text, shown_path);
  if (!document) return fail(document.error().message());
  if (has_active_profile(*document)) return fail(kActiveProfile);

  std::vector<FileChange> changes;
  toml::PatchPlan patch = codex_patch(plan);
  if (plan.catalog) {
    auto catalog = add_catalog(os, locations, *plan.catalog, patch);
    if (!catalog) return fail(catalog.error());
    changes.push_back(std::move(*catalog));
  }
  auto after = toml::apply_toml_patch(patch, shown_path, text);
  if (!after) return fail(after.error().message());
  if (!utf8::is_valid(*after)) return fail(kConfigEncodingError);

  auto auth = plan_codex_auth(os, locations, plan.api_key);
  if (!auth) return fail(auth.error());
  changes.push_back(std::move(*auth));
  changes.push_back(FileChange{FileKind::CodexConfig, std::move(*before), std::move(*after)});
  return changes;
}

}  // namespace tarvox
