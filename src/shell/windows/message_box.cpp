#include "shell/windows/message_box.h"

#include <windows.h>

#include "platform/wtf8.h"

namespace tarvox::shell::windows {

void show_error_message_box(std::string_view message) {
  const std::wstring text = platform::to_utf16(message);
  ::MessageBoxW(nullptr, text.c_str(), L"Tarvox Connect", MB_ICONERROR);
}

}  // namespace tarvox::shell::windows
