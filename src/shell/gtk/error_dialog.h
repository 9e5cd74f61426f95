#pragma once

#include <string_view>

namespace tarvox::shell::gtk {

// A modal error dialog titled "Tarvox Connect" with the message and one OK
// button, owned by no window; returns once it is dismissed. GTK must be
// initialised (see open_display).
void show_error_dialog(std::string_view message);

}  // namespace tarvox::shell::gtk
