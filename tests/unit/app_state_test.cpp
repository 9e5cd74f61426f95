#include "app/app_state.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

#include "app/records.h"
#include "support/temp_home.h"

namespace tarvox::app {
namespace {

using namespace std::chrono_literals;

class FixedClockPlatform : public platform::SystemPlatform {
 public:
  std::int64_t wall_ns = 0x1234abcd;
  std::int64_t wall_clock_ns() override { return wall_ns; }
};

DiscoveryRecord discovery(std::string id, platform::MonotonicTime created = {}) {
  DiscoveryRecord record;
  record.id = std::move(id);
  record.created = created;
  return record;
}

class AppStateTest : public ::testing::Test {
 protected:
  testing::TempHome home;
  FixedClockPlatform os;
  AppState state{home.locations(), os};
};

TEST_F(AppStateTest, BusyGateRefusesASecondCallerUntilReleased) {
  {
    auto first = state.acquire_busy();
    ASSERT_TRUE(first.has_value());
    auto second = state.acquire_busy();
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error(), "正在处理另一个操作，请稍候。");
  }
  EXPECT_TRUE(state.acquire_busy().has_value());
}

TEST_F(AppStateTest, FaultWhileHoldingTheBusyGateBreaksItForTheRun) {
  EXPECT_THROW(
      {
        auto guard = state.acquire_busy();
        ASSERT_TRUE(guard.has_value());
        throw std::runtime_error("unexpected");
      },
      std::runtime_error);
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto again = state.acquire_busy();
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error(), "配置器状态异常，请重新打开。");
  }
}

TEST_F(AppStateTest, FaultWhileHoldingTheSlotBreaksItForTheRun) {
  EXPECT_THROW(
      (void)state.with_slot([](DiscoverySlot&) -> int { throw std::runtime_error("unexpected"); }),
      std::runtime_error);
  auto emptied = state.empty_slot();
  ASSERT_FALSE(emptied.has_value());
  EXPECT_EQ(emptied.error(), "模型列表状态异常。");
  // The busy gate is a separate lock and stays usable.
  EXPECT_TRUE(state.acquire_busy().has_value());
}

TEST_F(AppStateTest, EmptyingTheSlotDropsTheDiscovery) {
  ASSERT_TRUE(state.with_slot([](DiscoverySlot& slot) { slot = discovery("1-1"); }));
  ASSERT_TRUE(state.empty_slot());
  auto has_discovery = state.with_slot([](DiscoverySlot& slot) { return slot.has_value(); });
  ASSERT_TRUE(has_discovery.has_value());
  EXPECT_FALSE(*has_discovery);
}

struct TakeCase {
  const char* name;
  bool filled;
  const char* selection_id;
  std::chrono::nanoseconds age;
  const char* error;  // nullptr: the discovery is returned
};

class TakeDiscoveryTest : public ::testing::TestWithParam<TakeCase> {};

TEST_P(TakeDiscoveryTest, AppliesTheSlotRules) {
  const TakeCase& c = GetParam();
  const platform::MonotonicTime created{std::chrono::hours(5)};
  DiscoverySlot slot;
  if (c.filled) slot = discovery("18f-1", created);
  SelectionInput selection;
  selection.discovery_id = c.selection_id;

  auto taken = take_discovery(slot, selection, created + c.age);
  if (c.error == nullptr) {
    ASSERT_TRUE(taken.has_value()) << taken.error();
    EXPECT_EQ((*taken)->id, "18f-1");
  } else {
    ASSERT_FALSE(taken.has_value());
    EXPECT_EQ(taken.error(), c.error);
  }
}

constexpr const char* kStale = "模型列表已失效，请重新获取后再导入。";

INSTANTIATE_TEST_SUITE_P(
    Cases, TakeDiscoveryTest,
    ::testing::Values(
        TakeCase{"EmptySlot", false, "18f-1", 0s, "请先获取可用模型。"},
        TakeCase{"Fresh", true, "18f-1", 0s, nullptr},
        TakeCase{"At899Seconds", true, "18f-1", 899s, nullptr},
        TakeCase{"AtExactly900Seconds", true, "18f-1", 900s, nullptr},
        TakeCase{"OneNanosecondPast900", true, "18f-1", 900s + 1ns, kStale},
        TakeCase{"At901Seconds", true, "18f-1", 901s, kStale},
        TakeCase{"OtherId", true, "18f-2", 0s, kStale},
        TakeCase{"IdDiffersInCase", true, "18F-1", 0s, kStale}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppStateTest, DiscoveryIdsAreClockThenSequenceInHex) {
  const std::string first = new_discovery_id(os);
  const std::string second = new_discovery_id(os);
  std::smatch match;
  ASSERT_TRUE(std::regex_match(first, match, std::regex("1234abcd-([0-9a-f]+)")));
  const unsigned long long sequence = std::stoull(match[1].str(), nullptr, 16);
  EXPECT_GE(sequence, 1u);
  EXPECT_EQ(second, "1234abcd-" + [&] {
    std::ostringstream hex;
    hex << std::hex << sequence + 1;
    return hex.str();
  }());
}

TEST_F(AppStateTest, DiscoveryIdBeforeTheEpochUsesZero) {
  os.wall_ns = -5;
  EXPECT_TRUE(std::regex_match(new_discovery_id(os), std::regex("0-[1-9a-f][0-9a-f]*")));
}

}  // namespace
}  // namespace tarvox::app
