/*
 * Carries out a patch plan on a parsed document in place. Each step walks a key path down from the
 * root and then changes the members of the object it reaches. A removal also consults the plan's
 * assignments, so that a member about to be assigned stays where it is. The first step that meets
 * a non-object on its way ends the run with an error.
 */
#include "formats/json_patch/plan_apply.h"

#include <algorithm>
#include <cassert>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/json_patch/patch_input.h"

namespace tarvox::json_patch {
namespace {

using Members = json::Value::object_t;

class PlanRun {
 public:
  PlanRun(const PatchPlan& plan, std::string_view file_path) : plan_(plan), file_path_(file_path) {}

  tl::expected<void, PatchError> run(json::Value& document) {
    for (const RemoveMatching& removal : plan_.removals) {
      if (auto done = remove_matching(document, removal); !done) return done;
    }
    for (const SetValue& set : plan_.sets) {
      if (auto done = assign(document, set); !done) return done;
    }
    return {};
  }

 private:
  tl::expected<void, PatchError> remove_matching(json::Value& document,
                                                 const RemoveMatching& removal) {
    json::Value* object = &document;
    KeyPath walked;
    for (const std::string& key : removal.object_path) {
      Members& members = object->get_ref<Members&>();
      const auto found = members.find(key);
      // A missing step on the path means there is nothing to remove, which counts as success;
      // nothing is created here.
      if (found == members.end()) return {};
      walked.push_back(key);
      object = &found->second;
      if (!object->is_object()) return wrong_type(std::move(walked));
    }
    keep_members(object->get_ref<Members&>(), removal);
    return {};
  }

  // One pass: ordered_map's erase shifts every later member, so erasing them
  // one at a time is quadratic. Kept values move; only their names are copied.
  void keep_members(Members& members, const RemoveMatching& removal) const {
    // A name about to be assigned stays, so assign can overwrite it in place. With members a, b,
    // c, a rule accepting b and a set of b, the order remains a, b, c; removing b first would move
    // it to the end.
    const std::set<std::string_view> assigned = assigned_names(removal.object_path);
    Members::Container kept;
    kept.reserve(members.size());
    for (auto& [key, value] : members) {
      if (!removal.rule(key) || assigned.contains(key)) kept.emplace_back(key, std::move(value));
    }
    static_cast<Members::Container&>(members).swap(kept);
  }

  // The names that set operations assign directly in the object at `object_path`.
  std::set<std::string_view> assigned_names(const KeyPath& object_path) const {
    std::set<std::string_view> names;
    for (const SetValue& set : plan_.sets) {
      // With object path {x}, target {x, b} protects b, but {x, b, c} does not: b may be removed
      // whole, and assign then creates it afresh.
      if (set.target.size() == object_path.size() + 1 &&
          std::equal(object_path.begin(), object_path.end(), set.target.begin())) {
        names.insert(set.target.back());
      }
    }
    return names;
  }

  tl::expected<void, PatchError> assign(json::Value& document, const SetValue& set) {
    assert(!set.target.empty());
    json::Value* parent = &document;
    KeyPath walked;
    // Stops one key short of the end, creating missing objects on the way: target {a, b, c} on an
    // empty root creates a and b, then c is set inside b.
    for (auto key = set.target.begin(); key + 1 != set.target.end(); ++key) {
      walked.push_back(*key);
      Members& members = parent->get_ref<Members&>();
      auto found = members.find(*key);
      if (found == members.end()) found = members.emplace(*key, json::Value::object()).first;
      parent = &found->second;
      // An existing non-object is reported, not replaced; `walked` already ends with its key.
      if (!parent->is_object()) return wrong_type(std::move(walked));
    }
    Members& members = parent->get_ref<Members&>();
    const std::string& last = set.target.back();
    if (const auto found = members.find(last); found != members.end()) {
      found->second = set.value;
    } else {
      members.emplace(last, json::Value(set.value));
    }
    return {};
  }

  tl::unexpected<PatchError> wrong_type(KeyPath key) const {
    return tl::unexpected(PatchError{patch::WrongType{.file_path = std::string(file_path_),
                                                      .key = std::move(key),
                                                      .type_word = std::string(kObjectTypeWord)}});
  }

  const PatchPlan& plan_;
  std::string_view file_path_;
};

}  // namespace

tl::expected<void, PatchError> apply_plan(const PatchPlan& plan, json::Value& document,
                                          std::string_view file_path) {
  return PlanRun(plan, file_path).run(document);
}

}  // namespace tarvox::json_patch
