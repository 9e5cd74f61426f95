#include "adapters/codex_auth.h"

#include <utility>

#include "adapters/api_key_members.h"
#include "formats/json/json.h"
#include "storage/guarded_io.h"

namespace tarvox {
namespace {

constexpr const char* kAuthNotJson = "原 auth.json 不是有效 JSON，导入已停止。";
constexpr const char* kAuthNotWritten = "无法生成凭据文件。";

}  // namespace

Result<FileChange> plan_codex_auth(platform::Platform& os, const ConfigLocations& locations,
                                   const std::string& api_key) {
  auto before = read_config(os, path_of(locations, FileKind::CodexAuth));
  if (!before) return fail(before.error());
  // The old content is dropped, but only when it is a whole JSON document: a
  // file that is not (half-written, or not Codex's) is no login to replace.
  if (*before && !json::parse(**before)) return fail(kAuthNotJson);

  json::Value credentials = json::Value::object();
  credentials[std::string(kCodexKeyMember)] = api_key;
  auto after = json::write_pretty(credentials, "  ", "\n");
  if (!after) return fail(kAuthNotWritten);
  return FileChange{FileKind::CodexAuth, std::move(*before), std::move(*after)};
}

}  // namespace tarvox
