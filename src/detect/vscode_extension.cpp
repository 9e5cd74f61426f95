#include "detect/vscode_extension.h"

#include <string_view>

#include "formats/json/json.h"
#include "platform/paths.h"
#include "storage/guarded_io.h"
#include "util/utf8.h"

namespace tarvox {
namespace {

constexpr std::string_view kFolderPrefix = "anthropic.claude-code-";

bool is_extension_folder(const std::string& name) {
  return utf8::replace_invalid(name).starts_with(kFolderPrefix);
}

// Whether the manifest could be read and parsed, and what it says.
std::optional<std::optional<std::string>> manifest_version(platform::Platform& os,
                                                           const std::string& folder) {
  const auto text = os.read_file(platform::join(folder, "package.json"), MAX_CONFIG_BYTES);
  if (!text || text->size() > MAX_CONFIG_BYTES) return std::nullopt;
  const auto manifest = json::parse(*text);
  if (!manifest) return std::nullopt;
  if (!manifest->is_object()) return std::optional<std::string>();
  const auto version = manifest->find("version");
  if (version == manifest->end() || !version->is_string()) return std::optional<std::string>();
  return std::optional<std::string>(version->get<std::string>());
}

}  // namespace

ExtensionFinding find_claude_code_extension(platform::Platform& os, const std::string& home) {
  ExtensionFinding finding;
  const std::string extensions = platform::join(home, ".vscode/extensions");
  const auto names = os.list_directory(extensions);
  if (!names) return finding;
  for (const std::string& name : *names) {
    if (!is_extension_folder(name)) continue;
    finding.installed = true;
    if (auto version = manifest_version(os, platform::join(extensions, name))) {
      finding.version = std::move(*version);
    }
  }
  return finding;
}

}  // namespace tarvox
