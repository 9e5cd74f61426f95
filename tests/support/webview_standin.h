#pragma once
// tarvox-connect.exe under Wine with the stand-in WebView2 runtime: a folder of
// its own holding a copy of the program and a WebView2Loader.dll (the build's
// stand-in, tests/webview2-standin/, or another one a test names, such as the
// SDK's real loader), the page script the stand-in plays and the log it
// writes (see tests/windows/webview2_standin/page_script.h).

#include <string>
#include <vector>

#include "formats/json/json.h"
#include "support/temp_home.h"
#include "support/wine_build.h"

namespace tarvox::testing {

class StandInProgram {
 public:
  // The stand-in unless `loader` names another DLL (a Linux path).
  explicit StandInProgram(const WindowsBuild& build, const std::string& loader = {});

  // The program, as Windows sees it.
  std::string program() const { return wine_path(folder_.at("app/tarvox-connect.exe")); }
  // Writes the page script, one step per element.
  void script(const std::vector<std::string>& steps) const;
  // The variables that point the stand-in at the script and the log.
  WindowsVariables variables() const;

  // Every line of the log, in order; and those of one kind.
  std::vector<json::Value> log() const;
  std::vector<json::Value> events(const std::string& name) const;
  // The log as written, for checks that span it.
  std::string log_text() const;

 private:
  TempHome folder_;
};

// A request the page makes through window.tarvox.invoke, added to `steps`:
// the step that posts it from the page's own document, and the step that
// waits for its reply. `args` is JSON text, which may hold the script's
// {{...}} references.
void add_invoke(std::vector<std::string>& steps, int id, const std::string& command,
                const std::string& args);

}  // namespace tarvox::testing
