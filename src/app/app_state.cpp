#include "app/app_state.h"

#include <atomic>
#include <array>
#include <charconv>

#include "app/records.h"

namespace tarvox::app {
namespace {

constexpr const char* kBusyBroken = "配置器状态异常，请重新打开。";
constexpr const char* kBusy = "正在处理另一个操作，请稍候。";
constexpr const char* kNoDiscovery = "请先获取可用模型。";
constexpr const char* kDiscoveryStale = "模型列表已失效，请重新获取后再导入。";

// The one process-wide counter besides the application state.
std::atomic<std::uint64_t> discovery_sequence{0};

std::string hex(std::uint64_t number) {
  std::array<char, 16> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number, 16).ptr;
  return std::string(digits.data(), end);
}

}  // namespace

BusyGuard::BusyGuard(AppState& state)
    : state_(&state), exceptions_at_start_(std::uncaught_exceptions()) {}

BusyGuard::BusyGuard(BusyGuard&& other) noexcept
    : state_(other.state_), exceptions_at_start_(other.exceptions_at_start_) {
  other.state_ = nullptr;
}

BusyGuard::~BusyGuard() {
  if (state_ != nullptr) state_->release_busy(std::uncaught_exceptions() > exceptions_at_start_);
}

AppState::AppState(ConfigLocations locations, platform::Platform& os)
    : locations_(std::move(locations)), os_(os) {}

Result<BusyGuard> AppState::acquire_busy() {
  std::lock_guard lock(busy_mutex_);
  if (busy_broken_) return fail(kBusyBroken);
  if (busy_) return fail(kBusy);
  busy_ = true;
  return BusyGuard(*this);
}

void AppState::release_busy(bool abnormal) {
  std::lock_guard lock(busy_mutex_);
  if (busy_broken_) return;
  // An operation that ended by an unexpected fault may have left state half
  // changed; refusing every later operation is safer than guessing.
  if (abnormal) {
    busy_broken_ = true;
    return;
  }
  busy_ = false;
}

Status AppState::empty_slot() {
  return with_slot([](DiscoverySlot& slot) { slot.reset(); });
}

Result<const DiscoveryRecord*> take_discovery(const DiscoverySlot& slot,
                                              const SelectionInput& selection,
                                              platform::MonotonicTime now) {
  if (!slot) return fail(kNoDiscovery);
  if (selection.discovery_id != slot->id) return fail(kDiscoveryStale);
  if (now - slot->created > DISCOVERY_TTL) return fail(kDiscoveryStale);
  return &*slot;
}

std::string new_discovery_id(platform::Platform& os) {
  const std::int64_t nanoseconds = os.wall_clock_ns();
  const std::uint64_t sequence = discovery_sequence.fetch_add(1) + 1;
  return hex(nanoseconds > 0 ? static_cast<std::uint64_t>(nanoseconds) : 0) + "-" + hex(sequence);
}

}  // namespace tarvox::app
