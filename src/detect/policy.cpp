#include "detect/policy.h"

#include <cstddef>

namespace tarvox {
namespace {

using platform::RegistryHive;
using platform::RegistryValue;
using platform::RegistryValueType;

constexpr std::string_view kProviderValueName = "inferenceProvider";

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool counts(const RegistryValue& value) {
  return value.type == RegistryValueType::String || value.type == RegistryValueType::ExpandString ||
         value.type == RegistryValueType::Dword;
}

}  // namespace

bool inference_provider_managed(const PolicySource& values_in) {
  for (const RegistryHive hive : {RegistryHive::LocalMachine, RegistryHive::CurrentUser}) {
    const auto values = values_in(hive);
    if (!values) continue;
    bool any_counted = false;
    for (const RegistryValue& value : *values) {
      if (!counts(value)) continue;
      if (equal_ignoring_ascii_case(value.name, kProviderValueName)) return true;
      any_counted = true;
    }
    if (any_counted) return false;
  }
  return false;
}

}  // namespace tarvox
