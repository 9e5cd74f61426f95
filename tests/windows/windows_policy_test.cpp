// The organisation policy check against keys written into the registry (of
// the Wine prefix, or of the machine), under a key of the test's own that it
// deletes afterwards.

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "detect/policy.h"
#include "platform/platform.h"
#include "windows_test_support.h"

namespace tarvox {
namespace {

using platform::RegistryHive;
using platform::RegistryValue;
using platform::RegistryValueType;

HKEY root_of(RegistryHive hive) {
  return hive == RegistryHive::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

struct Value {
  std::wstring name;
  DWORD type;
};

class WindowsPolicyTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const RegistryHive hive : {RegistryHive::LocalMachine, RegistryHive::CurrentUser}) {
      ::RegDeleteTreeW(root_of(hive), base_.c_str());
    }
  }

  // Writes `values` into the policy key of `hive`; false when this user may
  // not write there.
  bool write_key(RegistryHive hive, const std::vector<Value>& values) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(root_of(hive), policy_.c_str(), 0, nullptr, 0,
                          KEY_WRITE | KEY_WOW64_64KEY, nullptr, &key, nullptr) != ERROR_SUCCESS) {
      return false;
    }
    const std::uint64_t data = 1;
    for (const Value& value : values) {
      ::RegSetValueExW(key, value.name.c_str(), 0, value.type, reinterpret_cast<const BYTE*>(&data),
                       value.type == REG_QWORD ? sizeof(std::uint64_t) : sizeof(DWORD));
    }
    ::RegCloseKey(key);
    return true;
  }

  bool managed() {
    return inference_provider_managed(
        [this](RegistryHive hive) { return os.policy_values(hive, subkey()); });
  }

  std::string subkey() const { return platform::to_wtf8(policy_); }

  platform::SystemPlatform os;

 private:
  std::wstring base_ = L"SOFTWARE\\TarvoxConnectTest-" + std::to_wstring(::GetCurrentProcessId());
  std::wstring policy_ = base_ + L"\\Policies\\Claude";
};

TEST_F(WindowsPolicyTest, NamesAndTypesOfTheKeysValuesAreRead) {
  ASSERT_TRUE(write_key(RegistryHive::CurrentUser, {{L"Sz", REG_SZ},
                                                    {L"Expand", REG_EXPAND_SZ},
                                                    {L"Number", REG_DWORD},
                                                    {L"Big", REG_QWORD},
                                                    {L"Raw", REG_BINARY},
                                                    {L"\x4E2D\x6587", REG_MULTI_SZ}}));
  auto values = os.policy_values(RegistryHive::CurrentUser, subkey());
  ASSERT_TRUE(values);
  std::vector<std::pair<std::string, RegistryValueType>> seen;
  for (const RegistryValue& value : *values) seen.emplace_back(value.name, value.type);
  std::sort(seen.begin(), seen.end());
  const std::vector<std::pair<std::string, RegistryValueType>> expected = {
      {"Big", RegistryValueType::Other},    {"Expand", RegistryValueType::ExpandString},
      {"Number", RegistryValueType::Dword}, {"Raw", RegistryValueType::Other},
      {"Sz", RegistryValueType::String},    {"\xE4\xB8\xAD\xE6\x96\x87", RegistryValueType::Other},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(os.policy_values(RegistryHive::CurrentUser, subkey() + "\\Missing"));
}

struct Scenario {
  const char* name;
  std::vector<Value> machine;  // empty: no key in that hive
  std::vector<Value> user;
  bool managed;
};

class WindowsPolicyDecision : public WindowsPolicyTest,
                              public ::testing::WithParamInterface<Scenario> {};

TEST_P(WindowsPolicyDecision, DecidesFromTheFirstHiveWithACountedValue) {
  const Scenario& scenario = GetParam();
  if (!scenario.machine.empty() && !write_key(RegistryHive::LocalMachine, scenario.machine)) {
    GTEST_SKIP() << "this user may not write HKEY_LOCAL_MACHINE";
  }
  if (!scenario.user.empty()) {
    ASSERT_TRUE(write_key(RegistryHive::CurrentUser, scenario.user));
  }
  EXPECT_EQ(managed(), scenario.managed);
}

INSTANTIATE_TEST_SUITE_P(
    Registry, WindowsPolicyDecision,
    ::testing::Values(
        Scenario{"NoKeyAnywhere", {}, {}, false},
        Scenario{"UserStringAnyLetterCase", {}, {{L"INFERENCEprovider", REG_SZ}}, true},
        Scenario{"UserNumber", {}, {{L"inferenceProvider", REG_DWORD}}, true},
        Scenario{"UserExpandString", {}, {{L"inferenceProvider", REG_EXPAND_SZ}}, true},
        Scenario{"UncountedTypeIsIgnored", {}, {{L"inferenceProvider", REG_BINARY}}, false},
        Scenario{"MachineDecides", {{L"inferenceProvider", REG_SZ}}, {}, true},
        Scenario{"MachineWithAnotherValueDecidesNo",
                 {{L"otherSetting", REG_SZ}},
                 {{L"inferenceProvider", REG_SZ}},
                 false},
        Scenario{"MachineWithOnlyUncountedValuesLeavesItToTheUser",
                 {{L"inferenceProvider", REG_QWORD}},
                 {{L"inferenceProvider", REG_DWORD}},
                 true}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvox
