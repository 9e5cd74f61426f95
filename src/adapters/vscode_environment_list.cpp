#include "adapters/vscode_environment_list.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "adapters/api_key_members.h"
#include "adapters/provider_variables.h"

namespace tarvox {
namespace {

constexpr const char* kNotAnArray = "claudeCode.environmentVariables 必须是数组，未修改配置。";
constexpr const char* kInvalidEntry = "Claude VS Code 环境变量格式无效，未修改配置。";

constexpr std::string_view kBaseUrlName = "ANTHROPIC_BASE_URL";
constexpr std::string_view kTrafficName = "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC";
constexpr std::array<std::string_view, 3> kManagedNames = {kBaseUrlName, kAuthTokenVariable,
                                                           kTrafficName};

bool holds_string(const json::Value& entry, const char* member) {
  const auto found = entry.find(member);
  return found != entry.end() && found->is_string();
}

bool is_valid_entry(const json::Value& entry) {
  return entry.is_object() && holds_string(entry, "name") && holds_string(entry, "value");
}

// Managed names are replaced by the station's entries, provider names would
// route the extension elsewhere; everything else is the user's.
bool is_users_own(const json::Value& entry) {
  const auto& name = entry.at("name").get_ref<const std::string&>();
  return !is_provider_variable(name) &&
         std::ranges::find(kManagedNames, name) == kManagedNames.end();
}

json::Value managed_entry(std::string_view name, const std::string& value) {
  json::Value entry = json::Value::object();
  entry["name"] = name;
  entry["value"] = value;
  return entry;
}

}  // namespace

Result<json::Value> rebuild_environment_list(const std::optional<json::Value>& current,
                                             const ImportPlan& plan) {
  json::Value list = json::Value::array();
  if (current) {
    if (!current->is_array()) return fail(kNotAnArray);
    if (!std::all_of(current->begin(), current->end(), is_valid_entry)) return fail(kInvalidEntry);
    std::copy_if(current->begin(), current->end(), std::back_inserter(list), is_users_own);
  }
  list.push_back(managed_entry(kBaseUrlName, plan.base_url));
  list.push_back(managed_entry(kAuthTokenVariable, plan.api_key));
  list.push_back(managed_entry(kTrafficName, "1"));
  return list;
}

}  // namespace tarvox
