// The organisation policy on Windows: the names and types of a key's values,
// read in the 64-bit view of the registry.

#include <memory>
#include <type_traits>

#include "platform/platform.h"
#include "platform/windows/handle.h"
#include "platform/wtf8.h"

namespace tarvox::platform {
namespace {

struct KeyCloser {
  void operator()(HKEY key) const { ::RegCloseKey(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

// The registry's limit on a value name, in UTF-16 units, plus the terminator.
constexpr DWORD kLongestValueName = 16'384;

RegistryValueType type_of(DWORD type) {
  switch (type) {
    case REG_SZ: return RegistryValueType::String;
    case REG_EXPAND_SZ: return RegistryValueType::ExpandString;
    case REG_DWORD: return RegistryValueType::Dword;
    default: return RegistryValueType::Other;
  }
}

Key open_for_reading(RegistryHive hive, const std::string& subkey) {
  const HKEY root = hive == RegistryHive::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  HKEY key = nullptr;
  // A 32-bit build would otherwise be shown the redirected copy of the key.
  const LSTATUS status =
      ::RegOpenKeyExW(root, to_utf16(subkey).c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key);
  return Key(status == ERROR_SUCCESS ? key : nullptr);
}

}  // namespace

std::optional<std::vector<RegistryValue>> SystemPlatform::policy_values(
    RegistryHive hive, const std::string& subkey) {
  const Key key = open_for_reading(hive, subkey);
  if (!key) return std::nullopt;
  std::vector<RegistryValue> values;
  std::wstring name(kLongestValueName, L'\0');
  // Only names and types: the data is never read. With room for the longest
  // possible name, an error means the key itself went wrong (deleted, access
  // withdrawn), and what was read so far is the answer.
  for (DWORD index = 0;; ++index) {
    DWORD length = kLongestValueName;
    DWORD type = REG_NONE;
    if (::RegEnumValueW(key.get(), index, name.data(), &length, nullptr, &type, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    values.push_back({to_wtf8(std::wstring_view(name.data(), length)), type_of(type)});
  }
  return values;
}

}  // namespace tarvox::platform
