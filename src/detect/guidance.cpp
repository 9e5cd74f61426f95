#include "detect/guidance.h"

namespace tarvox {

std::vector<std::string> next_steps(Client client) {
  switch (client) {
    case Client::Claude:
      return {"退出当前 Claude Code 进程，在新终端重新运行 claude。",
              "输入 /status，确认 API 地址；使用 /model 检查模型。旧版请先升级。"};
    case Client::Codex:
      return {"退出当前 Codex 进程并重新运行 codex。",
              "输入 /status，确认 Tarvox Connect 服务和所选模型。桌面版也需重启后生效。"};
    case Client::ClaudeDesktop:
      return {"从系统托盘退出 Claude，再重新打开；仅关闭窗口可能仍在后台运行。",
              "进入第三方推理模式；若显示部署方式选择器，请选第三方服务。Chat、Cowork 和本地 Code "
              "使用同一中转站。",
              "新建会话，确认模型菜单后发送测试消息。原 Claude.ai 云端聊天仍保留在原模式中。"};
    case Client::ClaudeVscode:
      return {"在 VS Code 执行 Developer: Reload Window，再新建 Claude Code 会话。",
              "已开启 claudeCode.disableLoginPrompt，扩展不再显示登录页，无需登录 Claude 账号。",
              "确认使用默认 VS Code Profile；工作区设置可能覆盖用户设置。"};
    case Client::CodexDesktop:
      return {"完全退出 Codex 桌面应用，再重新打开；本地旧聊天可继续使用导入的 API。",
              "在模型菜单选择上游支持的推理强度；长文和压缩请求使用同一 "
              "API。云端任务及其他自定义服务的聊天不会自动迁移。"};
  }
  return {};
}

std::string_view display_name(Client client) {
  switch (client) {
    case Client::Claude: return "Claude Code 终端版";
    case Client::Codex: return "Codex 终端版";
    case Client::ClaudeDesktop: return "Claude 桌面版";
    case Client::ClaudeVscode: return "Claude Code \u00B7 VS Code";
    case Client::CodexDesktop: return "Codex 桌面版";
  }
  return "";
}

}  // namespace tarvox
