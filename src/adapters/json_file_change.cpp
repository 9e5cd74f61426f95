#include "adapters/json_file_change.h"

#include "platform/paths.h"
#include "storage/guarded_io.h"
#include "util/utf8.h"

namespace tarvox {

Result<FileChange> patch_json_file(platform::Platform& os, const ConfigLocations& locations,
                                   FileKind kind, const json_patch::PatchPlan& plan) {
  const std::string path = path_of(locations, kind);
  auto before = read_config(os, path);
  if (!before) return fail(before.error());
  std::optional<std::string_view> text;
  if (*before) text = **before;
  auto after = json_patch::apply_json_patch(plan, platform::display(path), text);
  if (!after) return fail(after.error().message());
  if (!utf8::is_valid(*after)) return fail(kConfigEncodingError);
  return FileChange{kind, std::move(*before), std::move(*after)};
}

}  // namespace tarvox
