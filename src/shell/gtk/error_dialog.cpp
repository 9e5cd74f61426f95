#include "shell/gtk/error_dialog.h"

#include <gtk/gtk.h>

#include <string>

#include "shell/gtk/window.h"

namespace tarvox::shell::gtk {

void show_error_dialog(std::string_view message) {
  const std::string text(message);
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), kProductName);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace tarvox::shell::gtk
