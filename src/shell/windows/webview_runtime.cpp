#include "shell/windows/webview_runtime.h"

#include <windows.h>

#include <string>

namespace tarvox::shell::windows {
namespace {

constexpr const wchar_t* kClientKey =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

struct Registration {
  HKEY hive;
  DWORD view;
};

// Machine-wide installs register in the 32-bit view; per-user ones under HKCU.
const Registration kRegistrations[] = {
    {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY},
    {HKEY_CURRENT_USER, 0},
};

bool registered_version(const Registration& where) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(where.hive, kClientKey, 0, KEY_QUERY_VALUE | where.view, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  wchar_t version[64] = {};
  DWORD size = sizeof(version);
  const LSTATUS status = ::RegGetValueW(key, nullptr, L"pv", RRF_RT_REG_SZ, nullptr, version, &size);
  ::RegCloseKey(key);
  return status == ERROR_SUCCESS && version[0] != L'\0' && std::wstring(version) != L"0.0.0.0";
}

}  // namespace

bool webview_runtime_installed() {
  for (const auto& where : kRegistrations) {
    if (registered_version(where)) return true;
  }
  return false;
}

}  // namespace tarvox::shell::windows
