// Host names beyond ASCII on Windows: Windows' own icu.dll when the system
// has one (Windows 10 1903 and later), otherwise such an address is refused.
// Wine ships no icu.dll, so under Wine the refusal is what is tested.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "formats/url/idna.h"
#include "station/address_rules.h"

namespace tarvox::station {
namespace {

constexpr const char* kParseMessage = "API 地址格式不正确，请填写完整的 https:// 地址。";

bool system_has_icu() {
  HMODULE icu = LoadLibraryExW(L"icu.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (icu != nullptr) FreeLibrary(icu);
  return icu != nullptr;
}

TEST(IdnaWindows, AsciiHostsNeedNoIcu) {
  EXPECT_EQ(normalize_base_url(" HTTPS://Relay.Example.COM/v1/ ").value(), "https://relay.example.com");
  EXPECT_EQ(normalize_base_url("https://xn--bcher-kva.example").value(), "https://xn--bcher-kva.example");
}

TEST(IdnaWindows, AHostBeyondAsciiGoesThroughIcuOrIsRefused) {
  const auto normalized = normalize_base_url("https://B\xC3\xBC" "cher.example/v1");
  if (system_has_icu()) {
    ASSERT_TRUE(normalized) << normalized.error();
    EXPECT_EQ(*normalized, "https://xn--bcher-kva.example");
    EXPECT_FALSE(url::domain_to_ascii("a\xE2\x80\x8D" "b.example"));  // a joiner out of context
  } else {
    std::printf("no icu.dll on this system (as under Wine): the address must be refused\n");
    ASSERT_FALSE(normalized);
    EXPECT_EQ(normalized.error(), kParseMessage);
  }
}

}  // namespace
}  // namespace tarvox::station
