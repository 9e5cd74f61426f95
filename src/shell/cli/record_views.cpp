#include "shell/cli/record_views.h"

#include <ctime>
#include <vector>

#include "shell/cli/text_table.h"

namespace tarvox::shell::cli {
namespace {

const std::string& text(const json::Value& value) { return value.get_ref<const std::string&>(); }

std::string yes_no(const json::Value& flag) { return flag.get<bool>() ? "是" : "否"; }

std::string backup_state(const json::Value& client) {
  if (client["pending"].get<bool>()) return "导入中断";
  return client["hasBackup"].get<bool>() ? "有" : "无";
}

std::string config_cell(const json::Value& client) {
  return text(client["configPath"]) + (client["configExists"].get<bool>() ? "" : "（尚未创建）");
}

// "  {label}：{item}" per item of a list of texts.
std::string list_lines(std::string_view label, const json::Value& items, const Style& style,
                       Tone tone) {
  std::string out;
  for (const json::Value& item : items) {
    out += "  " + style(tone, std::string(label)) + text(item) + "\n";
  }
  return out;
}

std::string client_notes(const json::Value& client, const Style& style) {
  const json::Value& compatibility = client["compatibility"];
  std::string notes;
  if (compatibility["blocked"].is_string()) {
    notes += "  " + style(Tone::Red, "无法导入：") + text(compatibility["blocked"]) + "\n";
  }
  notes += list_lines("提示：", compatibility["warnings"], style, Tone::Yellow);
  if (notes.empty()) return notes;
  return style(Tone::Bold, text(client["client"])) + "\n" + notes;
}

// Seconds since 1970 as local date and time.
std::string local_time(const json::Value& seconds) {
  if (!seconds.is_number_integer()) return "时间未知";
  const std::time_t time = seconds.get<std::time_t>();
  std::tm parts{};
#ifdef _WIN32
  const bool converted = localtime_s(&parts, &time) == 0;
#else
  const bool converted = localtime_r(&time, &parts) != nullptr;
#endif
  if (!converted) return "时间未知";
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &parts);
  return buffer;
}

std::string point_heading(const json::Value& point, const Style& style) {
  const std::string client = style(Tone::Bold, text(point["client"]));
  if (point["error"].is_string()) {
    return client + "  " + style(Tone::Red, "无法预览：") + text(point["error"]) + "\n";
  }
  if (!point["available"].get<bool>()) return client + "  无备份\n";
  const std::string source = point["pending"].get<bool>() ? "（来自中断的导入）" : "";
  return client + "  可恢复" + source + "，备份于 " + local_time(point["createdAt"]) + "\n";
}

std::string restore_files_view(const json::Value& files, const Style& style) {
  std::string out;
  for (const json::Value& file : files) {
    std::string effect =
        file["existedBefore"].get<bool>() ? "写回导入前的内容" : "删除（导入前没有这个文件）";
    if (file["modifiedSinceImport"].get<bool>())
      effect += "；" + style(Tone::Yellow, "导入后有改动");
    out += "  " + text(file["label"]) + "：" + text(file["path"]) + "\n    " + effect + "\n";
  }
  return out;
}

// The table with its heading row in bold.
std::string table_view(const std::vector<std::vector<std::string>>& rows, const Style& style) {
  const std::string table = format_table(rows);
  const std::size_t heading_end = table.find('\n');
  return style(Tone::Bold, table.substr(0, heading_end)) + table.substr(heading_end);
}

}  // namespace

std::string status_view(const json::Value& status, const Style& style) {
  std::vector<std::vector<std::string>> rows = {{"客户端", "已安装", "版本", "备份", "配置文件"}};
  std::string notes;
  for (const json::Value& client : status["clients"]) {
    const json::Value& compatibility = client["compatibility"];
    rows.push_back({text(client["client"]), yes_no(compatibility["installed"]),
                    compatibility["version"].is_string() ? text(compatibility["version"]) : "-",
                    backup_state(client), config_cell(client)});
    notes += client_notes(client, style);
  }
  return table_view(rows, style) + (notes.empty() ? "" : "\n" + notes);
}

std::string models_view(const json::Value& discovery, const Style& style) {
  std::vector<std::vector<std::string>> rows = {{"模型 ID", "名称"}};
  for (const json::Value& model : discovery["models"]) {
    rows.push_back({text(model["id"]), text(model["name"])});
  }
  return table_view(rows, style);
}

std::string point_view(const json::Value& point, const Style& style) {
  return point_heading(point, style) + restore_files_view(point["files"], style);
}

std::string points_view(const json::Value& points, const Style& style) {
  std::string out;
  for (const json::Value& point : points) out += point_view(point, style);
  return out;
}

std::string warnings_view(const json::Value& warnings, const Style& style) {
  std::string out;
  for (const json::Value& warning : warnings) {
    out += style(Tone::Yellow, "提示：") + text(warning) + "\n";
  }
  return out;
}

std::string import_result_view(const json::Value& result, const Style& style) {
  std::string out;
  if (result["changed"].get<bool>()) {
    out += style(Tone::Green, "已导入 " + text(result["client"])) + "：默认模型 " +
           text(result["model"]) + "，共 " + std::to_string(result["selectedModels"].size()) +
           " 个模型，中转站 " + text(result["baseUrl"]) + "。\n";
  } else {
    out += text(result["client"]) + "：配置已是最新，无需更改。\n";
  }
  out += "配置文件：" + text(result["configPath"]) + "\n";
  if (!result["nextSteps"].empty()) out += "接下来：\n";
  for (const json::Value& step : result["nextSteps"]) out += "  " + text(step) + "\n";
  return out + warnings_view(result["warnings"], style);
}

std::string restore_result_view(const json::Value& result, const Style& style) {
  const std::string source = result["wasPending"].get<bool>() ? "（来自中断的导入）" : "";
  return style(Tone::Green, "已恢复 " + text(result["client"])) + " 的 " +
         std::to_string(result["restoredFiles"].get<int>()) + " 个文件" + source +
         "。\n恢复前的配置已保存在 " + text(result["safetyBackupPath"]) + "。\n";
}

std::string connection_test_view(const json::Value& result, const Style& style) {
  const bool messages = text(result["protocol"]) == "anthropic-messages";
  std::string out = style(Tone::Green, "中转站已用文字回答") + "：" + text(result["client"]) +
                    "，" + text(result["baseUrl"]) + "\n";
  out += "  协议：" + std::string(messages ? "Anthropic Messages" : "OpenAI Responses") + "\n";
  out += "  请求的模型：" + text(result["modelAsked"]) + "\n";
  if (result["modelAnswered"].is_string()) {
    out += "  回答的模型：" + text(result["modelAnswered"]) + "\n";
  }
  return out + "  首字节 " + std::to_string(result["firstByteMs"].get<long long>()) +
         " 毫秒，首段文字 " + std::to_string(result["firstTextMs"].get<long long>()) + " 毫秒\n";
}

}  // namespace tarvox::shell::cli
