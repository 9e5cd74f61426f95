// The TOML patcher on any text, with a plan built from the input's first
// bytes and the keys the document itself holds: a patched text reads back,
// every assigned value is in it, every removed key is gone, and a table that
// held a removed key is still there.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "byte_reader.h"
#include "formats/toml/toml_patch.h"
#include "property.h"

namespace {

using tarvox::fuzz::require;
using namespace tarvox::toml;

constexpr std::size_t kMaxPaths = 64;
constexpr const char* kFile = "/fuzz/config.toml";

void collect_paths(const Table& table, KeyPath& path, std::vector<KeyPath>& paths) {
  for (const Entry& entry : table.entries) {
    if (paths.size() == kMaxPaths) return;
    path.push_back(entry.name);
    paths.push_back(path);
    if (const Table* child = as_table_like(entry.item)) collect_paths(*child, path, paths);
    path.pop_back();
  }
}

const Item* find_item(const Document& document, const KeyPath& path) {
  const Table* table = &document.root;
  const Item* item = nullptr;
  for (const std::string& key : path) {
    if (table == nullptr) return nullptr;
    const Entry* entry = table->find(key);
    if (entry == nullptr) return nullptr;
    item = &entry->item;
    table = as_table_like(*item);
  }
  return item;
}

bool starts_with(const KeyPath& path, const KeyPath& prefix) {
  return path.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

// The input's first bytes: what the plan does, which keys it picks, and
// whether the file is absent (the text is then ignored).
struct Choices {
  std::uint8_t shape = 0;
  std::uint8_t picks[3] = {};

  explicit Choices(tarvox::fuzz::ByteReader& input) : shape(input.take()) {
    for (std::uint8_t& pick : picks) pick = input.take();
  }
  bool absent() const { return shape == 0xFF; }
};

struct Plan {
  PatchPlan patch;
  // For each assignment: the string it leaves, and where.
  std::vector<std::pair<KeyPath, std::string>> strings;
};

void assign(Plan& plan, KeyPath path, PlanItem item, std::string expected_string, KeyPath string_path) {
  plan.patch.assignments.push_back(SetOperation{std::move(path), std::move(item)});
  plan.strings.emplace_back(std::move(string_path), std::move(expected_string));
}

Plan plan_from(const Choices& choices, const std::vector<KeyPath>& paths) {
  Plan plan;
  const auto pick = [&](std::size_t which) { return paths[choices.picks[which] % paths.size()]; };
  if (!paths.empty()) {
    plan.patch.removals.push_back(pick(0));
    if (choices.shape & 1) plan.patch.removals.push_back(pick(1));
    if (choices.shape & 2) assign(plan, pick(2), PlanValue("replaced"), "replaced", pick(2));
  }
  if (choices.shape & 4) assign(plan, {"model"}, PlanValue("m\"1\n"), "m\"1\n", {"model"});
  if (choices.shape & 8) {
    assign(plan, {"model_providers", "tarvox-connect"}, PlanTable{{{"name", "T"}, {"requires_openai_auth", true}}},
           "T", {"model_providers", "tarvox-connect", "name"});
  }
  return plan;
}

void check(const Plan& plan, const Document& before, const Document& after) {
  const auto touched = [&](const KeyPath& path, const KeyPath* except) {
    for (const KeyPath& removed : plan.patch.removals) {
      if (&removed != except && starts_with(path, removed)) return true;
    }
    for (const SetOperation& set : plan.patch.assignments) {
      if (starts_with(path, set.path) || starts_with(set.path, path)) return true;
    }
    return false;
  };
  const auto& sets = plan.patch.assignments;
  for (std::size_t i = 0; i < sets.size(); ++i) {
    const KeyPath& path = plan.strings[i].first;
    const std::string& text = plan.strings[i].second;
    const bool replaced_later = std::any_of(sets.begin() + static_cast<std::ptrdiff_t>(i) + 1, sets.end(),
                                            [&](const SetOperation& later) { return starts_with(path, later.path); });
    if (!replaced_later) require(find_string(after, path) == text, "every assigned value is in the result");
  }
  for (const KeyPath& removed : plan.patch.removals) {
    if (touched(removed, &removed)) continue;
    require(find_item(after, removed) == nullptr, "a removed key is gone");
    const KeyPath parent(removed.begin(), removed.end() - 1);
    const Item* was = parent.empty() ? nullptr : find_item(before, parent);
    if (was == nullptr || as_table_like(*was) == nullptr) continue;
    const Item* still = find_item(after, parent);
    require(still != nullptr && as_table_like(*still) != nullptr, "a table left empty stays");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarvox::fuzz::ByteReader input(data, size);
  const Choices choices(input);
  const auto text = choices.absent() ? std::nullopt : std::optional<std::string_view>(input.rest());
  const auto before = parse_toml(text, kFile);
  if (!before) return 0;
  std::vector<KeyPath> paths;
  KeyPath path;
  collect_paths(before->root, path, paths);
  const Plan plan = plan_from(choices, paths);
  const auto patched = apply_toml_patch(plan.patch, kFile, text);
  if (!patched) return 0;
  const auto after = parse_toml(*patched, kFile);
  require(after.has_value(), "a patched text reads back");
  check(plan, *before, *after);
  return 0;
}
