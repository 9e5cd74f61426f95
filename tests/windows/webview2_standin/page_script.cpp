#include "page_script.h"

#include <cstdio>
#include <mutex>
#include <sstream>

#include "com_object.h"

namespace tarvox::standin {
namespace {

std::wstring variable(const wchar_t* name) {
  wchar_t value[4096];
  const DWORD size = ::GetEnvironmentVariableW(name, value, 4096);
  return size == 0 || size >= 4096 ? std::wstring() : std::wstring(value, size);
}

HRESULT hresult(const std::string& text) {
  return static_cast<HRESULT>(std::stoul(text, nullptr, 0));
}

Failure failure_of(const Step& step) {
  const std::size_t space = step.rest.find(' ');
  const std::string mode = step.rest.substr(0, space);
  const unsigned times = space == std::string::npos
                             ? 0
                             : static_cast<unsigned>(std::stoul(step.rest.substr(space + 1)));
  return {hresult(step.argument), mode == "async", times};
}

PageScript parse(std::istream& in) {
  PageScript script;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    Step step;
    const std::size_t verb_end = line.find(' ');
    step.verb = line.substr(0, verb_end);
    if (verb_end != std::string::npos) {
      const std::size_t argument_end = line.find(' ', verb_end + 1);
      step.argument = line.substr(verb_end + 1, argument_end - verb_end - 1);
      if (argument_end != std::string::npos) step.rest = line.substr(argument_end + 1);
    }
    if (step.verb == "fail-version") {
      script.version = failure_of(step);
    } else if (step.verb == "fail-environment") {
      script.environment = failure_of(step);
    } else if (step.verb == "fail-controller") {
      script.controller = failure_of(step);
    } else if (step.verb == "close-during") {
      script.close_during = step.argument;
    } else if (step.verb == "lacks") {
      script.lacking.push_back(step.argument);
    } else if (step.verb == "fail-response") {
      script.response_failure.emplace(std::stoi(step.argument), hresult(step.rest));
    } else {
      script.steps.push_back(step);
    }
  }
  return script;
}

std::string read_script() {
  const std::wstring path = variable(L"TARVOX_WEBVIEW2_STANDIN_SCRIPT");
  if (path.empty()) return {};
  std::FILE* file = ::_wfopen(path.c_str(), L"rb");
  if (file == nullptr) {
    record({{"event", "error"}, {"what", "no script at " + utf8(path)}});
    return {};
  }
  std::string text;
  char buffer[4096];
  for (std::size_t read; (read = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) {
    text.append(buffer, read);
  }
  std::fclose(file);
  return text;
}

PageScript current;
std::string current_text;

}  // namespace

void load_page_script() {
  std::string text = read_script();
  if (text == current_text && !text.empty()) return;
  current_text = std::move(text);
  std::istringstream in(current_text);
  current = parse(in);
}

const PageScript& page_script() { return current; }

void record(const Json& event) {
  static std::mutex guard;
  Json line = event;
  line["thread"] = ::GetCurrentThreadId();
  const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  const std::lock_guard<std::mutex> lock(guard);
  // Opened for each line: the host may end the process at any moment (the
  // fatal routine does), and a test may name another log for its next case.
  const std::wstring path = variable(L"TARVOX_WEBVIEW2_STANDIN_LOG");
  std::FILE* log = path.empty() ? nullptr : ::_wfopen(path.c_str(), L"ab");
  if (log == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), log);
  std::fclose(log);
}

}  // namespace tarvox::standin
