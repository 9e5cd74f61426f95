#include "page_player.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "ui_thread.h"
#include "webview.h"

namespace tarvox::standin {
namespace {

struct Player {
  WebView* webview = nullptr;
  std::size_t next = 0;
  std::optional<Json> awaited;          // the id of the reply the script waits for
  bool awaiting_reload = false;
  unsigned reloads = 0;                 // not yet awaited
  std::map<std::string, Json> replies;  // by the JSON text of their id
  std::string page_root;                // "https://host/" of the page's first load
};

Player player;

void play_next();

void resume_later() { later(play_next); }

// The value at `path` ("/result/client=claude/reviewId") in `value`, or null.
Json pick(Json value, const std::string& path) {
  std::size_t start = 1;
  while (start <= path.size() && !value.is_null()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    const std::size_t equals = part.find('=');
    if (value.is_array() && equals != std::string::npos) {
      const std::string member = part.substr(0, equals);
      const std::string wanted = part.substr(equals + 1);
      Json found;
      for (const Json& item : value) {
        if (item.is_object() && item.value(member, Json()) == Json(wanted)) {
          found = item;
          break;
        }
      }
      value = found;
    } else if (value.is_array()) {
      const std::size_t index = std::stoul(part);
      value = index < value.size() ? value[index] : Json();
    } else if (value.is_object()) {
      value = value.value(part, Json());
    } else {
      value = Json();
    }
    start = end + 1;
  }
  return value;
}

// Replaces {{page}} by the page's origin and '/', and each {{<id><path>}} by
// the JSON of that value of that reply.
std::string substituted(std::string text) {
  for (std::size_t open = text.find("{{"); open != std::string::npos;
       open = text.find("{{", open)) {
    const std::size_t close = text.find("}}", open);
    if (close == std::string::npos) break;
    const std::string reference = text.substr(open + 2, close - open - 2);
    const std::size_t slash = reference.find('/');
    const auto reply = player.replies.find(reference.substr(0, slash));
    const Json value = reply == player.replies.end() || slash == std::string::npos
                           ? Json()
                           : pick(reply->second, reference.substr(slash));
    const std::string replacement = reference == "page" ? player.page_root : value.dump();
    text.replace(open, close + 2 - open, replacement);
    open += replacement.size();
  }
  return text;
}

Json rect_json(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

void measure() {
  const HWND window = player.webview->parent();
  RECT client = {};
  RECT outer = {};
  ::GetClientRect(window, &client);
  ::GetWindowRect(window, &outer);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  // What the window answers when the system asks how small it may be made.
  MINMAXINFO limits = {};
  ::SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  wchar_t title[256] = {};
  ::GetWindowTextW(window, title, 256);
  record({{"event", "measure"},
          {"title", utf8(title)},
          {"dpi", ::GetDpiForWindow(window)},
          {"client", rect_json(client)},
          {"window", rect_json(outer)},
          {"work_area", rect_json(monitor.rcWork)},
          {"min_track", {limits.ptMinTrackSize.x, limits.ptMinTrackSize.y}},
          {"visible", ::IsWindowVisible(window) != FALSE}});
}

// Moves the host's clock forward: the variable the host adds to its tick
// count, set in this process (the host's).
void advance_clock(const std::string& milliseconds) {
  wchar_t now[32] = {};
  const DWORD length = ::GetEnvironmentVariableW(L"TARVOX_TEST_CLOCK_OFFSET_MS", now, 32);
  const unsigned long long offset =
      (length > 0 && length < 32 ? std::wcstoull(now, nullptr, 10) : 0) + std::stoull(milliseconds);
  ::SetEnvironmentVariableW(L"TARVOX_TEST_CLOCK_OFFSET_MS", std::to_wstring(offset).c_str());
  record({{"event", "clock"}, {"offset", offset}});
}

// What Windows sends when the user signs out or shuts down (SendMessage, as
// the system does), and what the window answered.
void end_session(HWND window, const std::string& stage) {
  if (stage == "query") {
    const LRESULT answer = ::SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    record(
        {{"event", "end-session"}, {"stage", stage}, {"answer", static_cast<long long>(answer)}});
    return;
  }
  record({{"event", "end-session"}, {"stage", stage}});
  ::SendMessageW(window, WM_ENDSESSION, stage == "end" ? TRUE : FALSE, ENDSESSION_LOGOFF);
}

void press_key(WebView& webview, const Step& step) {
  const UINT key = static_cast<UINT>(std::stoul(step.argument, nullptr, 0));
  const bool control = step.rest.find("ctrl") != std::string::npos;
  const bool shift = step.rest.find("shift") != std::string::npos;
  webview.accelerator_key(key, control, shift);
}

// Until the window's own modal box has come and gone: the window is disabled
// while the box shows.
void await_answer(bool box_seen) {
  const bool enabled = ::IsWindowEnabled(player.webview->parent()) != FALSE;
  if (box_seen && enabled) {
    record({{"event", "answered"}});
    resume_later();
    return;
  }
  later([seen = box_seen || !enabled] { await_answer(seen); }, 50);
}

bool play_host_step(WebView& webview, const Step& step) {
  if (step.verb == "clock") {
    advance_clock(step.argument);
  } else if (step.verb == "key") {
    press_key(webview, step);
  } else if (step.verb == "post-message") {
    const UINT message = static_cast<UINT>(std::stoul(step.argument, nullptr, 0));
    const LPARAM lparam = static_cast<LPARAM>(std::stoull(step.rest, nullptr, 0));
    record({{"event", "posted"}, {"message", message}});
    ::PostMessageW(webview.parent(), message, 0, lparam);
  } else if (step.verb == "end-session") {
    end_session(webview.parent(), step.argument);
  } else {
    record({{"event", "error"}, {"what", "unknown step " + step.verb}});
  }
  return true;
}

// Plays one step; false when the step waits and something else resumes.
bool play(const Step& written) {
  WebView& webview = *player.webview;
  Step step = written;
  step.argument = substituted(step.argument);
  step.rest = substituted(step.rest);
  if (step.verb == "request") {
    webview.request(wide(step.argument), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER, resume_later);
    return false;
  }
  if (step.verb == "message" || step.verb == "message-json") {
    webview.web_message(wide(step.argument), wide(step.rest), step.verb == "message");
    return true;
  }
  if (step.verb == "worker-request") {
    webview.request(wide(step.argument), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH, resume_later,
                    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SERVICE_WORKER);
    return false;
  }
  if (step.verb == "await-answer") {
    await_answer(false);
    return false;
  }
  if (step.verb == "await-reload") {
    if (player.reloads > 0) {
      --player.reloads;
      return true;
    }
    player.awaiting_reload = true;
    return false;
  }
  if (step.verb == "await") {
    const Json id = Json::parse(step.argument, nullptr, false);
    if (player.replies.count(id.dump()) != 0) return true;
    player.awaited = id;
    return false;
  }
  if (step.verb == "navigate") {
    webview.navigation_starting(wide(step.argument), "NavigationStarting");
    return true;
  }
  if (step.verb == "frame-navigate") {
    webview.navigation_starting(wide(step.argument), "FrameNavigationStarting");
    return true;
  }
  if (step.verb == "new-window") {
    webview.new_window(wide(step.argument));
    return true;
  }
  if (step.verb == "process-failed") {
    webview.process_failed(static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(std::stoi(step.argument)));
    return true;
  }
  if (step.verb == "measure") {
    measure();
    return true;
  }
  if (step.verb == "sleep") {
    later(play_next, static_cast<unsigned>(std::stoul(step.argument)));
    return false;
  }
  if (step.verb == "close") {
    record({{"event", "closing"}});
    ::PostMessageW(webview.parent(), WM_CLOSE, 0, 0);
    return true;
  }
  return play_host_step(webview, step);
}

void play_next() {
  const std::vector<Step>& steps = page_script().steps;
  if (player.next >= steps.size()) {
    record({{"event", "script-done"}});
    return;
  }
  const Step& step = steps[player.next++];
  if (play(step)) resume_later();
}

}  // namespace

void play_page_script(WebView& webview) {
  player = Player{};
  player.webview = &webview;
  const std::string source = utf8(webview.source);
  const std::size_t host = source.find("://");
  const std::size_t slash = host == std::string::npos ? host : source.find('/', host + 3);
  player.page_root = source.substr(0, slash == std::string::npos ? slash : slash + 1);
  webview.add_ref();  // for the rest of the process: the script may outlive the host's references
  record({{"event", "page-loaded"}});
  resume_later();
}

void reload_requested() {
  if (!std::exchange(player.awaiting_reload, false)) {
    ++player.reloads;
    return;
  }
  resume_later();
}

void reply_posted(const Json& reply) {
  if (!reply.is_object() || !reply.contains("id")) return;
  const std::string id = reply["id"].dump();
  player.replies[id] = reply;
  if (player.awaited && player.awaited->dump() == id) {
    player.awaited.reset();
    resume_later();
  }
}

}  // namespace tarvox::standin
