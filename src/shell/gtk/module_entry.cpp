// The module's one exported symbol (everything else is hidden): the program
// looks it up after loading the module.

#include "shell/gtk/error_dialog.h"
#include "shell/gtk/window.h"
#include "shell/window_module.h"

extern "C" __attribute__((visibility("default"))) const tarvox::shell::WindowModule*
tarvox_window_module() {
  namespace gtk = tarvox::shell::gtk;
  static constexpr tarvox::shell::WindowModule kModule = {
      .open_display = gtk::open_display,
      .show_error_dialog = gtk::show_error_dialog,
      .run_window = gtk::run_window,
  };
  return &kModule;
}
