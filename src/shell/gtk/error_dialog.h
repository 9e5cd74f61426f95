#pragma once

#include <string_view>

namespace tarvox::shell::gtk {

// See WindowModule.
void show_error_dialog(std::string_view message);

}  // namespace tarvox::shell::gtk
