// Prints what the message box titled "Tarvox Connect" shows, as one line of
// JSON: {"text": ..., "buttons": [...], "icon": true|false, "owner": the
// owner window's class or null, "owner_visible": true|false}; exits 1 when
// there is no such box. The Linux tests of the window program's fatal path run
// it under Wine beside that program (another process, the same Wine server):
// Wine draws the box's text inside its X window, where the X side cannot read
// it, but every Windows process can ask the box's controls for their text.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "formats/json/json.h"
#include "platform/wtf8.h"

namespace {

// The static control that holds a message box's text (the same on Windows and in Wine).
constexpr int kTextControl = 0xFFFF;

std::string text_of(HWND control) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return tarvox::platform::to_wtf8(text);
}

std::wstring class_of(HWND control) {
  wchar_t name[64] = {};
  ::GetClassNameW(control, name, 64);
  return name;
}

BOOL CALLBACK describe(HWND control, LPARAM shown_address) {
  auto& shown = *reinterpret_cast<tarvox::json::Value*>(shown_address);
  if (class_of(control) == L"Button") {
    shown["buttons"].push_back(text_of(control));
  } else if (::GetDlgCtrlID(control) == kTextControl) {
    shown["text"] = text_of(control);
  } else if (::SendMessageW(control, STM_GETICON, 0, 0) != 0) {
    shown["icon"] = true;
  }
  return TRUE;
}

}  // namespace

int main() {
  const HWND box = ::FindWindowW(L"#32770", L"Tarvox Connect");
  if (box == nullptr) {
    std::fputs("no message box titled Tarvox Connect\n", stderr);
    return 1;
  }
  tarvox::json::Value shown = tarvox::json::Value::object();
  shown["text"] = nullptr;
  shown["buttons"] = tarvox::json::Value::array();
  shown["icon"] = false;
  ::EnumChildWindows(box, describe, reinterpret_cast<LPARAM>(&shown));
  const HWND owner = ::GetWindow(box, GW_OWNER);
  shown["owner"] = nullptr;
  if (owner != nullptr) shown["owner"] = tarvox::platform::to_wtf8(class_of(owner));
  shown["owner_visible"] = owner != nullptr && ::IsWindowVisible(owner) != FALSE;
  const std::string line = tarvox::json::write_compact(shown).value_or("{}") + "\n";
  _setmode(_fileno(stdout), _O_BINARY);
  std::fwrite(line.data(), 1, line.size(), stdout);
  return 0;
}
