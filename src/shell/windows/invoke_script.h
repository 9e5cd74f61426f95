#pragma once

namespace tarvox::shell::windows {

// The text of invoke_bridge.js, embedded at build time
// (cmake/embed_script.cmake).
extern const wchar_t* const kInvokeScript;

}  // namespace tarvox::shell::windows
