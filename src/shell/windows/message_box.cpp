#include "shell/windows/message_box.h"

#include "platform/wtf8.h"

namespace tarvox::shell::windows {

void show_error_message_box(std::string_view message) {
  show_error_message_box_in(nullptr, message);
}

void show_error_message_box_in(HWND owner, std::string_view message) {
  const std::wstring text = platform::to_utf16(message);
  ::MessageBoxW(owner, text.c_str(), L"Tarvox Connect", MB_ICONERROR);
}

}  // namespace tarvox::shell::windows
