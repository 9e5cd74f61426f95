#pragma once
// The notes detection puts beside a client, and the one reason that blocks an
// import. Fixed texts, shown as they stand.

#include <string>

#include "storage/client.h"

namespace tarvox {

inline constexpr const char* kOldClaudeCodeWarning =
    "检测到旧版 Claude Code 1.x：可读取中转站和默认模型，但不支持所选模型菜单。请升级 Claude Code "
    "后再使用多模型选择。";
inline constexpr const char* kDirectoryOnlyWarning = "已定位配置目录；此系统上的客户端版本需手动确认。";
inline constexpr const char* kVscodeWarning =
    "写入 VS Code 默认用户配置，并同步 Claude Code 模型设置。自定义 VS Code Profile、Remote SSH 和 "
    "WSL 需要在对应环境配置。";
inline constexpr const char* kSharedCodexWarning =
    "Codex 桌面版和终端版共用配置；导入与恢复会同时影响两者的本地会话。";
inline constexpr const char* kManagedByPolicy =
    "Claude 桌面版的推理服务由组织管理，本地导入不会生效。请由管理员调整网关配置。";

// The note for a client that was not found in its usual place.
std::string not_found_warning(Client client);

}  // namespace tarvox
