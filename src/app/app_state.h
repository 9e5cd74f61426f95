#pragma once
// The one application state of the process: the resolved locations, the busy
// gate that lets one state-changing operation run at a time, the turn at the
// write lock, and the slot that carries the last discovery (with its key)
// until it is imported.

#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "formats/json/json.h"
#include "platform/platform.h"
#include "station/model_entry.h"
#include "storage/client.h"
#include "storage/locations.h"
#include "util/result.h"

namespace tarvox::app {

struct SelectionInput;

inline constexpr std::chrono::seconds DISCOVERY_TTL{900};

struct DiscoveryRecord {
  std::string id;
  std::string api_key;  // trimmed; never printed
  std::string base_url;
  std::vector<ModelEntry> models;
  json::Value catalog;  // the whole response body, members in response order
  Client client = Client::Claude;
  platform::MonotonicTime created;
};

using DiscoverySlot = std::optional<DiscoveryRecord>;

class AppState;

// Holds the busy gate; releasing it (on every path) clears the busy flag.
class BusyGuard {
 public:
  explicit BusyGuard(AppState& state);
  BusyGuard(BusyGuard&& other) noexcept;
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;
  BusyGuard& operator=(BusyGuard&&) = delete;
  ~BusyGuard();

 private:
  AppState* state_;
  int exceptions_at_start_;
};

class AppState {
 public:
  AppState(ConfigLocations locations, platform::Platform& os);

  const ConfigLocations& locations() const { return locations_; }
  platform::Platform& os() const { return os_; }

  // Try-style: refuses at once when another gated operation runs.
  Result<BusyGuard> acquire_busy();

  // The write lock between instances is refused to a second taker in the same
  // process too: an import or restore that met it held by the status's
  // cleanup of temporary files would be refused as if another instance wrote.
  // Within the process the lock is taken in turn: an import or restore waits
  // for its turn (a cleanup takes milliseconds) and keeps it to the end; the
  // cleanup only tries, and leaves the files to the writer it would wait for.
  std::unique_lock<std::mutex> wait_for_write_turn() { return std::unique_lock(write_turn_); }
  std::unique_lock<std::mutex> try_write_turn() {
    return std::unique_lock(write_turn_, std::try_to_lock);
  }

  // Runs `use` on the slot while holding the slot lock. An exception escaping
  // `use` marks the lock broken for the rest of the run and is passed on.
  template <class Use>
  auto with_slot(Use&& use) -> Result<decltype(use(std::declval<DiscoverySlot&>()))>;

  // Replaces the slot's content with nothing, dropping the key at once.
  Status empty_slot();

 private:
  friend class BusyGuard;
  void release_busy(bool abnormal);

  ConfigLocations locations_;
  platform::Platform& os_;

  std::mutex slot_mutex_;
  DiscoverySlot slot_;
  bool slot_broken_ = false;

  std::mutex busy_mutex_;
  bool busy_ = false;
  bool busy_broken_ = false;

  std::mutex write_turn_;
};

inline constexpr const char* kSlotBroken = "模型列表状态异常。";

template <class Use>
auto AppState::with_slot(Use&& use) -> Result<decltype(use(std::declval<DiscoverySlot&>()))> {
  std::lock_guard lock(slot_mutex_);
  if (slot_broken_) return fail(kSlotBroken);
  try {
    if constexpr (std::is_void_v<decltype(use(slot_))>) {
      use(slot_);
      return {};
    } else {
      return use(slot_);
    }
  } catch (...) {
    slot_broken_ = true;
    throw;
  }
}

// The discovery a selection refers to, if it is still importable. Called with
// the slot lock held.
Result<const DiscoveryRecord*> take_discovery(const DiscoverySlot& slot,
                                              const SelectionInput& selection,
                                              platform::MonotonicTime now);

// "{wall-clock nanoseconds}-{sequence}" in lowercase hexadecimal; the sequence
// counts discovery records of this process from 1.
std::string new_discovery_id(platform::Platform& os);

}  // namespace tarvox::app
