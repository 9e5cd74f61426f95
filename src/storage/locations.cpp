#include "storage/locations.h"

#include "platform/paths.h"

namespace tarvox {
namespace {

using platform::join;

// An override replaces its default only when set and non-empty; a relative
// value is refused instead of being resolved against some working directory.
Result<std::string> override_or(platform::Platform& os, const std::string& name,
                                std::string fallback) {
  auto value = os.env(name);
  if (!value || value->empty()) return fallback;
  if (!platform::is_absolute(*value)) return fail(name + " 必须是绝对路径。");
  return std::move(*value);
}

}  // namespace

Result<ConfigLocations> resolve_locations(platform::Platform& os) {
  const auto home = os.profile_dir();
  if (!home) return fail("无法找到用户目录，配置尚未写入。");

  ConfigLocations locations;
  locations.home = *home;
  locations.app_dir = join(*home, ".tarvox-connect");

  std::string local_base;
  std::string roaming_base;
  struct Override {
    std::string name;
    std::string fallback;
    std::string* target;
  };
  // In this order: the first variable that fails names the message and the
  // ones after it are not read.
  Override overrides[] = {
      {"CLAUDE_CONFIG_DIR", join(*home, ".claude"), &locations.claude_dir},
      {"CODEX_HOME", join(*home, ".codex"), &locations.codex_dir},
      {"LOCALAPPDATA", os.default_local_base(*home), &local_base},
      {"APPDATA", os.default_roaming_base(*home), &roaming_base},
  };
  for (Override& entry : overrides) {
    auto value = override_or(os, entry.name, std::move(entry.fallback));
    if (!value) return fail(value.error());
    *entry.target = std::move(*value);
  }

  locations.claude_desktop_dir = join(local_base, "Claude");
  locations.claude_3p_dir = join(local_base, "Claude-3p");
  locations.vscode_settings_file = join(roaming_base, "Code/User/settings.json");
  return locations;
}

std::string path_of(const ConfigLocations& locations, FileKind kind) {
  switch (kind) {
    case FileKind::ClaudeSettings: return join(locations.claude_dir, "settings.json");
    case FileKind::ClaudeDesktopConfig:
      return join(locations.claude_desktop_dir, "claude_desktop_config.json");
    case FileKind::ClaudeThreepConfig:
      return join(locations.claude_3p_dir, "claude_desktop_config.json");
    case FileKind::ClaudeDesktopProfile:
      return join(locations.claude_3p_dir, "configLibrary/" + std::string(PROFILE_ID) + ".json");
    case FileKind::ClaudeDesktopMeta:
      return join(locations.claude_3p_dir, "configLibrary/_meta.json");
    case FileKind::ClaudeVscode: return locations.vscode_settings_file;
    case FileKind::CodexConfig: return join(locations.codex_dir, "config.toml");
    case FileKind::CodexAuth: return join(locations.codex_dir, "auth.json");
    case FileKind::CodexCatalog: return join(locations.codex_dir, "tarvox-models.json");
  }
  return join(locations.claude_dir, "settings.json");
}

FileKind primary_file(Client client) {
  switch (client) {
    case Client::Claude: return FileKind::ClaudeSettings;
    case Client::Codex:
    case Client::CodexDesktop: return FileKind::CodexConfig;
    case Client::ClaudeDesktop: return FileKind::ClaudeDesktopProfile;
    case Client::ClaudeVscode: return FileKind::ClaudeVscode;
  }
  return FileKind::ClaudeSettings;
}

std::string record_path(const ConfigLocations& locations, Client client, RecordKind kind) {
  const std::string suffix = kind == RecordKind::Pending ? ".pending.json" : ".backup.json";
  return join(locations.app_dir, std::string(storage_id(client)) + suffix);
}

std::string write_lock_path(const ConfigLocations& locations) {
  return join(locations.app_dir, "write.lock");
}

std::string recovery_dir(const ConfigLocations& locations) {
  return join(locations.app_dir, "recovery");
}

}  // namespace tarvox
