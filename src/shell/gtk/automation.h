#pragma once
// WebKit's automation mode, through which a WebDriver client (WebKitWebDriver)
// drives the window's page like a browser's.

#include <webkit2/webkit2.h>

namespace tarvox::shell::gtk {

// Lets an automation session start in `context` and hands it `view`, which
// must have been created with "is-controlled-by-automation" set.
void allow_automation(WebKitWebContext* context, WebKitWebView* view);

}  // namespace tarvox::shell::gtk
