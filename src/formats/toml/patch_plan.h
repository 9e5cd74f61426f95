#pragma once
// What the TOML patcher is asked to do: keys to remove, then keys and tables
// to assign, each named by its path from the document root.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "formats/patch_error.h"

namespace tarvox::toml {

using patch::KeyPath;

// A value an assignment writes.
struct PlanValue {
  std::variant<std::string, bool, std::int64_t, std::vector<std::string>> data;

  PlanValue(std::string text) : data(std::move(text)) {}
  PlanValue(const char* text) : data(std::string(text)) {}
  PlanValue(bool flag) : data(flag) {}
  PlanValue(int number) : data(std::int64_t{number}) {}
  PlanValue(std::int64_t number) : data(number) {}
  PlanValue(std::vector<std::string> texts) : data(std::move(texts)) {}
};

// A table written as a section with its own header, its keys in this order.
struct PlanTable {
  std::vector<std::pair<std::string, PlanValue>> entries;
};

using PlanItem = std::variant<PlanValue, PlanTable>;

struct SetOperation {
  KeyPath path;  // never empty
  PlanItem item;
};

// Removals run first, in order, then assignments, in order. A removal whose
// path is also assigned is skipped: the assignment replaces the value in place.
struct PatchPlan {
  std::vector<KeyPath> removals;  // each never empty
  std::vector<SetOperation> assignments;
};

}  // namespace tarvox::toml
