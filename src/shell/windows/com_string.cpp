#include "shell/windows/com_string.h"

#include <objbase.h>

#include "platform/wtf8.h"

namespace tarvox::shell::windows {

std::string take_co_string(LPWSTR text) {
  if (text == nullptr) return {};
  std::string converted = platform::to_wtf8(text);
  ::CoTaskMemFree(text);
  return converted;
}

}  // namespace tarvox::shell::windows
