#include "adapters/vscode_config.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adapters/vscode_environment_list.h"
#include "formats/json/json.h"
#include "formats/jsonc/jsonc.h"
#include "storage/guarded_io.h"

namespace tarvox {
namespace {

constexpr const char* kNotJsonc = "VS Code 用户设置不是有效 JSONC，未修改配置。";
constexpr const char* kRootNotObject = "VS Code 用户设置必须是对象，未修改配置。";
constexpr const char* kEditFailed = "无法解析 VS Code 设置。";
constexpr const char* kDuplicateList =
    "VS Code 中有重复的 claudeCode.environmentVariables 设置，请合并后再导入。";
constexpr const char* kDuplicateLoginPrompt =
    "VS Code 中有重复的 claudeCode.disableLoginPrompt 设置，请合并后再导入。";

// Flat property names; an object "claudeCode" is a different setting.
constexpr std::string_view kListProperty = "claudeCode.environmentVariables";
// Without it the extension shows its own sign-in screen, although the station
// and key in the list are all it needs.
constexpr std::string_view kLoginPromptProperty = "claudeCode.disableLoginPrompt";

bool is_blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// A missing or blank settings file is what VS Code treats as no settings.
std::string_view working_text(const std::optional<std::string>& current) {
  if (!current || is_blank(*current)) return "{}";
  return *current;
}

// Positions among the root's properties, matched on the decoded name so that
// an escaped spelling of the name counts too.
std::vector<std::size_t> occurrences_of(const jsonc::Node& root, std::string_view name) {
  std::vector<std::size_t> found;
  for (std::size_t index = 0; index < root.children.size(); ++index) {
    if (jsonc::property_name(root.children[index]) == name) found.push_back(index);
  }
  return found;
}

// Like VS Code itself, the last of repeated properties is the one in force.
std::optional<json::Value> current_list(const jsonc::Node& root) {
  const std::vector<std::size_t> occurrences = occurrences_of(root, kListProperty);
  if (occurrences.empty()) return std::nullopt;
  return jsonc::to_value(root.children[occurrences.back()].children[1]);
}

// The text with the one root property `name` set to `value`: its value
// replaced, or the property appended. Everything else keeps its bytes.
Result<std::string> with_root_property(std::string_view text, std::string_view name,
                                       const json::Value& value, const char* duplicate_message) {
  const auto root = jsonc::parse_tree(text);
  if (!root) return fail(kEditFailed);
  const std::vector<std::size_t> occurrences = occurrences_of(*root, name);
  if (occurrences.size() > 1) return fail(duplicate_message);
  const auto edits = occurrences.empty()
                         ? jsonc::append_root_property(text, *root, name, value)
                         : jsonc::replace_root_property_value(text, *root, occurrences[0], value);
  if (!edits) return fail(kEditFailed);
  return jsonc::apply_edits(text, *edits);
}

}  // namespace

Result<FileChange> plan_vscode_settings(platform::Platform& os, const ConfigLocations& locations,
                                        const ImportPlan& plan) {
  auto before = read_config(os, path_of(locations, FileKind::ClaudeVscode));
  if (!before) return fail(before.error());

  const std::string_view text = working_text(*before);
  const auto root = jsonc::parse_tree(text);
  if (!root) return fail(kNotJsonc);
  if (root->kind != jsonc::NodeKind::object) return fail(kRootNotObject);

  const auto list = rebuild_environment_list(current_list(*root), plan);
  if (!list) return fail(list.error());

  const auto with_list = with_root_property(text, kListProperty, *list, kDuplicateList);
  if (!with_list) return fail(with_list.error());
  auto after = with_root_property(*with_list, kLoginPromptProperty, json::Value(true),
                                  kDuplicateLoginPrompt);
  if (!after) return fail(after.error());
  return FileChange{FileKind::ClaudeVscode, std::move(*before), std::move(*after)};
}

}  // namespace tarvox
