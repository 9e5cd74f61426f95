#include "detect/detect_client.h"

#include "detect/policy.h"
#include "detect/version_probe.h"
#include "detect/vscode_extension.h"
#include "detect/warning_texts.h"

namespace tarvox {
namespace {

std::optional<std::string> find_on_search_path(platform::Platform& os, const std::string& home,
                                               const std::string& name) {
  for (const std::string& directory : os.program_search_dirs(home)) {
    if (auto program = os.find_program(directory, name)) return program;
  }
  return std::nullopt;
}

Compatibility detect_command_line(platform::Platform& os, const ConfigLocations& locations,
                                  const std::string& name) {
  Compatibility found;
  const auto program = find_on_search_path(os, locations.home, name);
  if (!program) return found;
  found.installed = true;
  found.version = probe_version(os, *program);
  return found;
}

Compatibility detect_claude(platform::Platform& os, const ConfigLocations& locations) {
  Compatibility found = detect_command_line(os, locations, "claude");
  if (found.version && found.version->starts_with("1.")) {
    found.warnings.emplace_back(kOldClaudeCodeWarning);
  }
  return found;
}

bool is_directory(platform::Platform& os, const std::string& path) {
  const auto metadata = os.metadata(path, nullptr);
  return metadata && metadata->is_directory;
}

Compatibility detect_directory(platform::Platform& os, const std::string& directory) {
  Compatibility found;
  found.installed = is_directory(os, directory);
  found.warnings.emplace_back(kDirectoryOnlyWarning);
  return found;
}

Compatibility detect_claude_desktop(platform::Platform& os, const ConfigLocations& locations) {
  Compatibility found = detect_directory(os, locations.claude_desktop_dir);
  const bool managed = inference_provider_managed([&os](platform::RegistryHive hive) {
    return os.policy_values(hive, std::string(kClaudePolicySubkey));
  });
  if (managed) found.blocked = kManagedByPolicy;
  return found;
}

Compatibility detect_claude_vscode(platform::Platform& os, const ConfigLocations& locations) {
  const ExtensionFinding extension = find_claude_code_extension(os, locations.home);
  Compatibility found;
  found.installed = extension.installed;
  found.version = extension.version;
  found.warnings.emplace_back(kVscodeWarning);
  return found;
}

Compatibility detect_by_kind(platform::Platform& os, const ConfigLocations& locations,
                             Client client) {
  switch (client) {
    case Client::Claude: return detect_claude(os, locations);
    case Client::Codex: return detect_command_line(os, locations, "codex");
    case Client::ClaudeDesktop: return detect_claude_desktop(os, locations);
    case Client::ClaudeVscode: return detect_claude_vscode(os, locations);
    case Client::CodexDesktop: return detect_directory(os, locations.codex_dir);
  }
  return {};
}

bool shares_codex_configuration(Client client) {
  return client == Client::Codex || client == Client::CodexDesktop;
}

}  // namespace

Compatibility detect_client(platform::Platform& os, const ConfigLocations& locations,
                            Client client) {
  Compatibility found = detect_by_kind(os, locations, client);
  if (!found.installed) found.warnings.insert(found.warnings.begin(), not_found_warning(client));
  if (shares_codex_configuration(client)) found.warnings.emplace_back(kSharedCodexWarning);
  return found;
}

}  // namespace tarvox
