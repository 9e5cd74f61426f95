#include "platform/windows/environment_block.h"

#include <algorithm>
#include <cwchar>
#include <string_view>

#include "platform/windows/handle.h"
#include "platform/wtf8.h"

namespace tarvox::platform {
namespace {

// The hidden per-drive variables ("=C:=C:\work") begin with '=', which is
// part of their name.
std::wstring_view name_of(std::wstring_view entry) { return entry.substr(0, entry.find(L'=', 1)); }

int compare_names(std::wstring_view a, std::wstring_view b) {
  const std::wstring_view name_a = name_of(a);
  const std::wstring_view name_b = name_of(b);
  return ::CompareStringOrdinal(name_a.data(), static_cast<int>(name_a.size()), name_b.data(),
                                static_cast<int>(name_b.size()), TRUE);
}

std::vector<std::wstring> inherited_entries() {
  std::vector<std::wstring> entries;
  const LPWCH block = ::GetEnvironmentStringsW();
  if (block == nullptr) return entries;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    entries.emplace_back(entry);
  }
  ::FreeEnvironmentStringsW(block);
  return entries;
}

}  // namespace

std::wstring environment_block(const std::vector<std::string>& extra) {
  std::vector<std::wstring> added;
  for (const std::string& entry : extra) added.push_back(to_utf16(entry));
  std::vector<std::wstring> entries;
  for (std::wstring& entry : inherited_entries()) {
    const bool replaced = std::any_of(added.begin(), added.end(), [&entry](const std::wstring& a) {
      return compare_names(a, entry) == CSTR_EQUAL;
    });
    if (!replaced) entries.push_back(std::move(entry));
  }
  entries.insert(entries.end(), added.begin(), added.end());
  std::stable_sort(entries.begin(), entries.end(),
                   [](const std::wstring& a, const std::wstring& b) {
                     return compare_names(a, b) == CSTR_LESS_THAN;
                   });
  std::wstring block;
  for (const std::wstring& entry : entries) {
    block += entry;
    block += L'\0';
  }
  // An empty block still needs its two terminating nulls.
  block.append(entries.empty() ? 2 : 1, L'\0');
  return block;
}

}  // namespace tarvox::platform
