#pragma once
// Plays the script's steps on the host's thread once the page has loaded, one
// step per turn of the host's message loop, waiting where a step waits (for a
// reply, a deferred response, a delay).

#include "page_script.h"

namespace tarvox::standin {

class WebView;

void play_page_script(WebView& webview);
// The host posted a web message to the page: a reply of the bridge when it is
// an object with an id.
void reply_posted(const Json& reply);
// The host called Reload: a script waiting for that goes on.
void reload_requested();

}  // namespace tarvox::standin
