#pragma once
// Strings that WebView2 hands out: UTF-16 in memory the caller frees with
// CoTaskMemFree.

#include <windows.h>

#include <string>

namespace tarvox::shell::windows {

// The text as WTF-8, the memory freed; empty for null.
std::string take_co_string(LPWSTR text);

}  // namespace tarvox::shell::windows
