#include "support/wine_homes.h"

#include <algorithm>
#include <utility>

#include "formats/toml/scalar_text.h"

namespace tarvox::testing {
namespace {

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

const HomeFiles& user_files() {
  static const HomeFiles files = {
      {".claude/settings.json", "\xEF\xBB\xBF{\r\n  \"model\": \"opus\"\r\n}\r\n"},
      {".config/Code/User/settings.json", "// mine\n{\n  \"editor.fontSize\": 14, // big\n}\n"},
      {".config/Claude-3p/claude_desktop_config.json", "{\n  \"deploymentMode\": \"1p\"\n}\n"},
      {".config/Claude-3p/configLibrary/761c488f-5a98-4c98-bac9-8b667c5be40a.json",
       R"({"inferenceProvider":"bedrock"})"},
      {".codex/config.toml", "# mine\nmodel = \"o3\"\n\n[profiles.fast]\nmodel = \"o4-mini\"\n"},
      {".codex/auth.json", R"({"auth_mode":"chatgpt"})"},
  };
  return files;
}

WindowsVariables windows_locations(const TempHome& home) {
  const std::string base = wine_path(home.path());
  return {{"CLAUDE_CONFIG_DIR", base + "\\.claude"},
          {"CODEX_HOME", base + "\\.codex"},
          {"LOCALAPPDATA", base + "\\.config"},
          {"APPDATA", base + "\\.config"}};
}

HomeFiles client_files(const TempHome& home, const std::string& key) {
  HomeFiles files;
  for (auto [relative, bytes] : tree_snapshot(home.path())) {
    if (relative.starts_with(".tarvox-connect")) continue;
    replace_all(bytes, key, "{KEY}");
    files[relative] = bytes;
  }
  return files;
}

HomeFiles windows_files_as_linux(const TempHome& windows_home, const TempHome& linux_home,
                                 const std::string& key) {
  HomeFiles files = client_files(windows_home, key);
  if (auto config = files.find(".codex/config.toml"); config != files.end()) {
    replace_all(
        config->second,
        toml::render_string(wine_path(windows_home.path()) + "\\.codex\\tarvox-models.json"),
        toml::render_string(linux_home.at(".codex/tarvox-models.json")));
  }
  return files;
}

HomeFiles without_folders(HomeFiles files) {
  std::erase_if(files, [](const auto& entry) { return entry.second == "<directory>"; });
  return files;
}

json::Value in_linux_home(const json::Value& value, const TempHome& windows_home,
                          const TempHome& linux_home) {
  if (value.is_string()) {
    std::string text = value.get<std::string>();
    const std::string base = wine_path(windows_home.path());
    if (!text.starts_with(base)) return value;
    text = linux_home.path() + text.substr(base.size());
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
  }
  if (!value.is_structured()) return value;
  json::Value mapped = value;
  for (auto& item : mapped) item = in_linux_home(item, windows_home, linux_home);
  return mapped;
}

}  // namespace tarvox::testing
