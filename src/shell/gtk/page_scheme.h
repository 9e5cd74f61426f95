#pragma once

#include <webkit2/webkit2.h>

namespace tarvox::shell::gtk {

// Serves the embedded page assets under the page's scheme in `context`, each
// with its media type and the content security policy, and lets the scheme
// act like a secure web origin so the page's module scripts load from it.
void serve_page_assets(WebKitWebContext* context);

}  // namespace tarvox::shell::gtk
