#include "windows/support/wine.h"

#include <windows.h>

namespace tarvox::testing {

bool running_under_wine() {
  // Wine's ntdll exports its version; Windows' has no such function.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace tarvox::testing
