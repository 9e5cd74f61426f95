#include "app/validate_selection.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "adapters/codex_catalog.h"

namespace tarvox::app {
namespace {

constexpr const char* kSelectionCount = "请勾选 1–200 个需要导入的模型。";
constexpr const char* kUnknownOrRepeated =
    "所选模型不在本次密钥返回的目录中，或存在重复选择。请重新获取模型。";
constexpr const char* kDefaultNotSelected = "请从已勾选模型中指定一个默认模型。";

bool uses_codex_catalog(Client client) {
  return client == Client::Codex || client == Client::CodexDesktop;
}

// Ids compare byte for byte: surrounding spaces make another id.
Status each_known_once(const DiscoveryRecord& discovery, const std::vector<std::string>& selected) {
  std::unordered_set<std::string_view> known;
  for (const ModelEntry& model : discovery.models) known.insert(model.id);
  std::unordered_set<std::string_view> seen;
  for (const std::string& id : selected) {
    if (!known.contains(id) || !seen.insert(id).second) return fail(kUnknownOrRepeated);
  }
  return {};
}

bool is_selected(const std::vector<std::string>& selected, const std::string& id) {
  return std::find(selected.begin(), selected.end(), id) != selected.end();
}

}  // namespace

Result<ImportPlan> validate_selection(const DiscoveryRecord& discovery,
                                      const SelectionInput& selection) {
  const std::vector<std::string>& selected = selection.selected_models;
  if (selected.empty() || selected.size() > kMaxSelectedModels) return fail(kSelectionCount);
  if (auto known = each_known_once(discovery, selected); !known) return fail(known.error());
  if (!is_selected(selected, selection.default_model)) return fail(kDefaultNotSelected);

  ImportPlan plan;
  if (uses_codex_catalog(discovery.client)) {
    auto catalog = build_codex_catalog(selected, discovery.catalog);
    if (!catalog) return fail(catalog.error());
    plan.catalog = std::move(*catalog);
  }
  plan.api_key = discovery.api_key;
  plan.base_url = discovery.base_url;
  plan.default_model = selection.default_model;
  plan.selected_models = selected;
  plan.client = discovery.client;
  return plan;
}

Result<ImportPlan> plan_from_slot(AppState& state, const SelectionInput& selection) {
  auto plan = state.with_slot([&](DiscoverySlot& slot) -> Result<ImportPlan> {
    auto discovery = take_discovery(slot, selection, state.os().monotonic_now());
    if (!discovery) return fail(discovery.error());
    return validate_selection(**discovery, selection);
  });
  if (!plan) return fail(plan.error());
  return std::move(*plan);
}

}  // namespace tarvox::app
