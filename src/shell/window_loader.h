#pragma once

#include "shell/window_module.h"
#include "util/result.h"

namespace tarvox::shell {

// Loads the window module from the folder of the program's own file (never
// from the current folder or a search path), or says why it cannot.
Result<const WindowModule*> load_window_module();

}  // namespace tarvox::shell
