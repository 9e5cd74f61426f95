#pragma once
// Where every client keeps its configuration and where the program keeps its
// own files. Resolved once at start-up; nothing else derives these paths.

#include <array>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "storage/client.h"
#include "util/result.h"

namespace tarvox {

struct ConfigLocations {
  std::string home;
  std::string claude_dir;
  std::string claude_desktop_dir;
  std::string claude_3p_dir;
  std::string vscode_settings_file;
  std::string codex_dir;
  std::string app_dir;
};

// The fixed id of the Claude desktop gateway profile.
inline constexpr std::string_view PROFILE_ID = "761c488f-5a98-4c98-bac9-8b667c5be40a";

// The nine files an import may touch; the order is their listing order.
enum class FileKind {
  ClaudeSettings,
  ClaudeDesktopConfig,
  ClaudeThreepConfig,
  ClaudeDesktopProfile,
  ClaudeDesktopMeta,
  ClaudeVscode,
  CodexConfig,
  CodexAuth,
  CodexCatalog,
};

inline constexpr std::array<FileKind, 9> kAllFileKinds = {
    FileKind::ClaudeSettings,    FileKind::ClaudeDesktopConfig, FileKind::ClaudeThreepConfig,
    FileKind::ClaudeDesktopProfile, FileKind::ClaudeDesktopMeta, FileKind::ClaudeVscode,
    FileKind::CodexConfig,       FileKind::CodexAuth,           FileKind::CodexCatalog};

// Reads the profile folder and the overrides CLAUDE_CONFIG_DIR, CODEX_HOME,
// LOCALAPPDATA and APPDATA; creates nothing on disk.
Result<ConfigLocations> resolve_locations(platform::Platform& os);

std::string path_of(const ConfigLocations& locations, FileKind kind);

// The file reported as a client's configuration path.
FileKind primary_file(Client client);

// A client's two records: the backup of its last import, and the pending
// record an import in progress leaves until it completes.
enum class RecordKind { Backup, Pending };

std::string record_path(const ConfigLocations& locations, Client client, RecordKind kind);

std::string write_lock_path(const ConfigLocations& locations);

// app_dir + "recovery": where restores leave their recovery copies.
std::string recovery_dir(const ConfigLocations& locations);

}  // namespace tarvox
