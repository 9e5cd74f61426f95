#include "support/webview_standin.h"

#include <filesystem>
#include <stdexcept>

namespace tarvox::testing {

StandInProgram::StandInProgram(const WindowsBuild& build, const std::string& loader) {
  namespace fs = std::filesystem;
  const std::string app = folder_.at("app");
  fs::create_directories(app);
  fs::copy_file(build.file("tarvox-connect.exe"), app + "/tarvox-connect.exe");
  fs::copy_file(loader.empty() ? build.file("tests/webview2-standin/WebView2Loader.dll") : loader,
                app + "/WebView2Loader.dll");
}

void StandInProgram::script(const std::vector<std::string>& steps) const {
  std::string text;
  for (const std::string& step : steps) text += step + "\n";
  write_file(folder_.at("script.txt"), text);
}

WindowsVariables StandInProgram::variables() const {
  return {{"TARVOX_WEBVIEW2_STANDIN_SCRIPT", wine_path(folder_.at("script.txt"))},
          {"TARVOX_WEBVIEW2_STANDIN_LOG", wine_path(folder_.at("log.jsonl"))}};
}

std::string StandInProgram::log_text() const {
  return read_file(folder_.at("log.jsonl")).value_or("");
}

std::vector<json::Value> StandInProgram::log() const {
  std::vector<json::Value> lines;
  const std::string text = log_text();
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    auto line = json::parse(std::string_view(text).substr(start, end - start));
    if (!line) throw std::runtime_error("the stand-in's log holds a line that is not JSON");
    lines.push_back(*line);
  }
  return lines;
}

std::vector<json::Value> StandInProgram::events(const std::string& name) const {
  std::vector<json::Value> found;
  for (json::Value& line : log()) {
    if (line.value("event", "") == name) found.push_back(std::move(line));
  }
  return found;
}

void add_invoke(std::vector<std::string>& steps, int id, const std::string& command,
                const std::string& args) {
  const std::string request =
      "{\"id\":" + std::to_string(id) + ",\"cmd\":\"" + command + "\",\"args\":" + args + "}";
  steps.push_back("message {{page}}index.html " + request);
  steps.push_back("await " + std::to_string(id));
}

}  // namespace tarvox::testing
