#include "shell/cli/file_diff.h"

#include "adapters/api_key_members.h"
#include "util/key_mask.h"
#include "shell/cli/unified_diff.h"
#include "storage/file_kind.h"

namespace tarvox::shell::cli {
namespace {

// Two keys can share a mask: the file still changes, and says so.
constexpr std::string_view kOnlyKeysDiffer = "（只有 API 密钥不同，内容已隐藏）\n";

void add_keys_of(const FileVersions& file, std::vector<std::string>& keys) {
  for (const auto* text : {&file.from, &file.to}) {
    if (!*text) continue;
    for (std::string& key : api_keys_in(file.kind, **text)) keys.push_back(std::move(key));
  }
}

}  // namespace

std::vector<FileDiff> file_diffs(const std::vector<FileVersions>& files,
                                 std::string_view given_key) {
  std::vector<std::string> keys;
  if (!given_key.empty()) keys.emplace_back(given_key);
  for (const FileVersions& file : files) add_keys_of(file, keys);

  std::vector<FileDiff> diffs;
  for (const FileVersions& file : files) {
    const std::string label(kind_label(file.kind));
    const std::string header = file.path + "\t" + label;
    std::string diff =
        unified_diff({header, mask_keys(file.from, keys)}, {header, mask_keys(file.to, keys)});
    if (diff.empty() && file.from != file.to) {
      diff = "--- " + header + "\n+++ " + header + "\n" + std::string(kOnlyKeysDiffer);
    }
    if (!diff.empty()) diffs.push_back({label, file.path, std::move(diff)});
  }
  return diffs;
}

std::string diffs_text(const std::vector<FileDiff>& diffs, const Style& style) {
  std::string text;
  for (const FileDiff& diff : diffs) text += style.diff(diff.diff);
  return text;
}

json::Value to_json(const std::vector<FileDiff>& diffs) {
  json::Value list = json::Value::array();
  for (const FileDiff& diff : diffs) {
    json::Value entry = json::Value::object();
    entry["label"] = diff.label;
    entry["path"] = diff.path;
    entry["diff"] = diff.diff;
    list.push_back(std::move(entry));
  }
  return list;
}

}  // namespace tarvox::shell::cli
