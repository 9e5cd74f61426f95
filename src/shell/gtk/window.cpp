#include "shell/gtk/window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/gtk/automation.h"
#include "shell/gtk/invoke_bridge.h"
#include "shell/gtk/page_scheme.h"
#include "shell/navigation_policy.h"
#include "shell/page_url.h"

namespace tarvox::shell::gtk {
namespace {

constexpr int kWidth = 740;
constexpr int kHeight = 800;
constexpr int kMinWidth = 380;
constexpr int kMinHeight = 620;

// The page's local storage and the webview's caches live in folders named by
// the program's id; they are the webview's, not the program's own directory.
WebKitWebContext* new_web_context() {
  gchar* data_dir = g_build_filename(g_get_user_data_dir(), kApplicationId, nullptr);
  gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), kApplicationId, nullptr);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  g_free(cache_dir);
  g_free(data_dir);
  serve_page_assets(context);
  return context;
}

bool allows(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // What the view cannot show would become a download: nothing is saved.
    return webkit_response_policy_decision_is_mime_type_supported(
        WEBKIT_RESPONSE_POLICY_DECISION(decision));
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const NavigationKind kind = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION
                                  ? NavigationKind::NewWindow
                                  : NavigationKind::InWindow;
  return may_navigate(kind, url);
}

gboolean on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer /*unused*/) {
  if (allows(decision, type)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// window.close() from the page, or a WebDriver client ending its session.
void on_close_requested(WebKitWebView* /*view*/, gpointer window) {
  gtk_widget_destroy(GTK_WIDGET(window));
}

// The page is a form: drawing it on the processor costs a few milliseconds a
// frame, while GPU compositing first has to set up a GL context in the web
// process, and under software GL (no graphics driver, remote sessions) every
// first use of a blur, shadow or glyph size compiles shaders on the processor:
// the first view came up a second later and every keystroke under a dialog's
// blurred backdrop took a tenth of a second.
void draw_without_gpu(WebKitWebView* view) {
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

GtkWidget* new_page_view(WebKitWebContext* context, InvokeBridge& bridge, bool automation) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  bridge.attach(content);
  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                   "is-controlled-by-automation", static_cast<gboolean>(automation), nullptr));
  g_object_unref(content);
  draw_without_gpu(WEBKIT_WEB_VIEW(view));
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  // The minimum applies to the page's area, the window's inner size.
  gtk_widget_set_size_request(view, kMinWidth, kMinHeight);
  return view;
}

GtkWidget* new_main_window(GtkWidget* view) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window, "main");
  gtk_window_set_title(GTK_WINDOW(window), kProductName);
  gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(view, "close", G_CALLBACK(on_close_requested), window);
  return window;
}

}  // namespace

bool open_display() {
  // A desktop session's display only: GDK's broadway backend would serve the
  // window to web browsers over HTTP.
  gdk_set_allowed_backends("wayland,x11");
  g_set_prgname(kApplicationId);
  g_set_application_name(kProductName);
  return gtk_init_check(nullptr, nullptr) != FALSE;
}

void run_window(const PageRequestHandler& requests, WindowOptions options) {
  InvokeBridge bridge(requests);
  WebKitWebContext* context = new_web_context();
  GtkWidget* view = new_page_view(context, bridge, options.automation);
  if (options.automation) allow_automation(context, WEBKIT_WEB_VIEW(view));
  GtkWidget* window = new_main_window(view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), kStartPage);
  gtk_widget_show_all(window);
  gtk_main();
  g_object_unref(context);
}

}  // namespace tarvox::shell::gtk
