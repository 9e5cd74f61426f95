#include "storage/file_kind.h"

#include <array>

namespace tarvox {

namespace {

struct KindInfo {
  FileKind kind;
  std::string_view name;
  std::string_view label;
  // Storage clients whose records may hold the kind; Claude Code settings are
  // shared by the terminal and the VS Code entry points.
  std::array<Client, 2> owners;
  std::size_t owner_count;
};

constexpr std::array<KindInfo, 9> kKinds = {{
    {FileKind::ClaudeSettings,
     "ClaudeSettings",
     "Claude Code 的 API、模型及原有设置",
     {Client::Claude, Client::ClaudeVscode},
     2},
    {FileKind::ClaudeDesktopConfig,
     "ClaudeDesktopConfig",
     "Claude 桌面版原有模式与偏好",
     {Client::ClaudeDesktop},
     1},
    {FileKind::ClaudeThreepConfig,
     "ClaudeThreepConfig",
     "Claude 第三方模式设置",
     {Client::ClaudeDesktop},
     1},
    {FileKind::ClaudeDesktopProfile,
     "ClaudeDesktopProfile",
     "Claude 桌面版网关、密钥与模型",
     {Client::ClaudeDesktop},
     1},
    {FileKind::ClaudeDesktopMeta,
     "ClaudeDesktopMeta",
     "Claude 桌面版启用的网关",
     {Client::ClaudeDesktop},
     1},
    {FileKind::ClaudeVscode, "ClaudeVscode", "VS Code 原有用户设置", {Client::ClaudeVscode}, 1},
    {FileKind::CodexConfig, "CodexConfig", "Codex 原有服务商、模型与设置", {Client::Codex}, 1},
    {FileKind::CodexAuth, "CodexAuth", "Codex 原有登录或 API 凭据", {Client::Codex}, 1},
    {FileKind::CodexCatalog, "CodexCatalog", "Codex 模型目录", {Client::Codex}, 1},
}};

const KindInfo& info(FileKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

}  // namespace

std::string_view kind_name(FileKind kind) { return info(kind).name; }

std::optional<FileKind> kind_from_name(std::string_view name) {
  for (const KindInfo& entry : kKinds) {
    if (entry.name == name) return entry.kind;
  }
  return std::nullopt;
}

std::string_view kind_label(FileKind kind) { return info(kind).label; }

bool kind_owned_by(FileKind kind, Client client) {
  const KindInfo& entry = info(kind);
  const Client owner = storage_client(client);
  for (std::size_t i = 0; i < entry.owner_count; ++i) {
    if (entry.owners[i] == owner) return true;
  }
  return false;
}

}  // namespace tarvox
