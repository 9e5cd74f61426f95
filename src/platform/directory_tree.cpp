#include "platform/directory_tree.h"

#include <algorithm>
#include <vector>

namespace tarvox::platform {
namespace {

// Appends the directories it makes to `made`, the outermost first.
bool make_directories(const std::string& path, const DirectoryMaker& maker,
                      std::vector<std::string>& made) {
  MakeOutcome outcome = maker.make_one(path);
  if (outcome == MakeOutcome::ParentMissing) {
    const auto above = maker.parent_of(path);
    if (!above || !make_directories(*above, maker, made)) return false;
    outcome = maker.make_one(path);
  }
  if (outcome == MakeOutcome::Made) made.push_back(path);
  return outcome == MakeOutcome::Made || outcome == MakeOutcome::Exists;
}

}  // namespace

bool make_directories_durably(const std::string& path, const DirectoryMaker& maker) {
  std::vector<std::string> made;
  if (!make_directories(path, maker, made)) return false;
  return std::all_of(made.begin(), made.end(), maker.flush_parent);
}

}  // namespace tarvox::platform
