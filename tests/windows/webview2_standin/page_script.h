#pragma once
// What the test asks of the stand-in, read once from the file named by
// TARVOX_WEBVIEW2_STANDIN_SCRIPT, and where the stand-in writes down what the
// host did: one JSON object per line in TARVOX_WEBVIEW2_STANDIN_LOG.
//
// The script is one step per line, words split by spaces; '#' starts a
// comment line. Directives (anywhere in the file) make a creation fail:
//   fail-version|fail-environment|fail-controller <HRESULT> sync|async [<times>]
// ("sync": the call returns the error; "async": the call returns S_OK and the
// completion handler receives the error; the version query is only sync;
// with <times>, only the first that many calls fail, then the call succeeds).
//   close-during environment|controller|script
//                                  the user closes the window while that is
//                                  being created (the script: being added)
//   lacks <interface>              QueryInterface refuses it, as an older
//                                  runtime does (ICoreWebView2_22,
//                                  ICoreWebView2Settings8,
//                                  ICoreWebView2Environment10)
//   fail-response <status> <HRESULT>
//                                  CreateWebResourceResponse refuses a
//                                  response with that status
// Steps, played in order once the host has loaded the page:
//   request <uri>                  the page asks for a resource
//   message <source> <text>        window.chrome.webview.postMessage(<text as a string>)
//   message-json <source> <json>   postMessage(<a value that is not a string>)
//   await <id>                     until the host posts the reply with that id
//   navigate <uri> | frame-navigate <uri> | new-window <uri>
//   process-failed <kind number>   the renderer or the browser process ended
//                                  (2: the renderer does not answer)
//   clock <milliseconds>           moves the host's clock that far forward
//                                  (TARVOX_TEST_CLOCK_OFFSET_MS in this process)
//   await-reload                   until the host reloads the page
//   await-answer                   until a modal box of the window came and
//                                  was answered (the window disabled, then
//                                  enabled again)
//   key <virtual key> [ctrl] [shift]
//                                  an accelerator key pressed in the page
//   worker-request <uri>           a service worker of the page asks for a resource
//   post-message <message> <lparam>
//                                  another process posts that message to the window
//   end-session query|end|cancel   Windows asks whether the session may end,
//                                  ends it, or does not
//   measure                        the window's geometry, DPI and minimum track size
//   sleep <milliseconds>
//   close                          the user closes the window
// In a step, {{page}} stands for the origin of the page's first load with its
// '/' ("https://host/"), and {{<id><path>}} stands for the JSON of a value in the
// reply with that id: <path> is /member, /index or /member=value (the first
// element of an array whose member has that string value), e.g.
// {{4/result/client=claude/reviewId}}.

#include <windows.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tarvox::standin {

using Json = nlohmann::ordered_json;

struct Failure {
  HRESULT error;
  bool in_handler;
  unsigned times;  // 0: every call
  mutable unsigned given = 0;
  // Whether this call fails; counts it.
  bool now() const { return times == 0 || given++ < times; }
};

struct Step {
  std::string verb;
  std::string argument;  // the first word after the verb
  std::string rest;      // everything after that word and its space
};

struct PageScript {
  std::optional<Failure> version;
  std::optional<Failure> environment;
  std::optional<Failure> controller;
  std::string close_during;
  std::vector<std::string> lacking;
  std::optional<std::pair<int, HRESULT>> response_failure;
  std::vector<Step> steps;
};

// Read again whenever the host starts over (asks for the version or an
// environment), so that one test process can play several scripts; a script
// read again unchanged keeps its count of failures given.
void load_page_script();
const PageScript& page_script();

// Appends one line to the log; nothing when the test named no log.
void record(const Json& event);

}  // namespace tarvox::standin
