#pragma once

#include <windows.h>

#include <string_view>

namespace tarvox::shell::windows {

// The fatal error's modal box: no owner window, title "Tarvox Connect", the
// error icon and a single OK button. Returns once it is dismissed.
void show_error_message_box(std::string_view message);

// The same box owned by the program's window (its own failures, shown from its
// message loop).
void show_error_message_box_in(HWND owner, std::string_view message);

}  // namespace tarvox::shell::windows
