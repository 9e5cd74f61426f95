#include "formats/json/json_object_builder.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <string_view>
#include <utility>

namespace tarvox::json::detail {
namespace {

// Small objects are the common case: below this many members a scan finds a
// duplicate name faster than hashing would.
constexpr std::size_t kIndexedFrom = 16;

// How many members ahead a rebuild fetches the slots it is about to fill.
constexpr std::size_t kFetchAhead = 16;

std::uint64_t hash_of(std::string_view name) { return std::hash<std::string_view>{}(name); }

// A hint only: where the compiler offers no prefetch, just the time is lost.
void prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  static_cast<void>(address);
#endif
}

std::optional<std::size_t> scan(const Members& members, std::string_view name) {
  const auto found = std::find_if(members.begin(), members.end(),
                                  [&](const auto& member) { return member.first == name; });
  if (found == members.end()) return std::nullopt;
  return static_cast<std::size_t>(found - members.begin());
}

}  // namespace

void ObjectBuilder::set_name(std::string name) {
  name_ = std::move(name);
  if (members_.size() < kIndexedFrom) return;
  // At most half the slots in use keeps probe sequences short.
  if ((members_.size() + 1) * 2 > slots_.size()) rebuild();
  hash_ = hash_of(name_);
  prefetch(&slots_[hash_ & (slots_.size() - 1)]);
}

void ObjectBuilder::add(Value value) {
  if (const auto existing = find_or_claim()) {
    members_[*existing].second = std::move(value);
    return;
  }
  make_room();
  members_.emplace_back(std::move(name_), std::move(value));
}

Value ObjectBuilder::finish() {
  Value object = Value::object();
  static_cast<Members&>(object.get_ref<Value::object_t&>()).swap(members_);
  return object;
}

// The low half of a hash picks the first slot, the high half is kept in it.
ObjectBuilder::Slot ObjectBuilder::slot_for(std::uint64_t hash, std::size_t position) {
  return Slot{.hash_bits = static_cast<std::uint32_t>(hash >> 32),
              .entry = static_cast<std::uint32_t>(position + 1)};
}

// The position of the member called name_; when there is none, the index
// takes name_ for the member appended next.
std::optional<std::size_t> ObjectBuilder::find_or_claim() {
  if (slots_.empty()) return scan(members_, name_);
  Slot& slot = probe();
  if (slot.entry != 0) return slot.entry - 1;
  slot = slot_for(hash_, members_.size());
  hashes_.push_back(hash_);
  return std::nullopt;
}

// The slot holding name_, or the free slot where it belongs.
ObjectBuilder::Slot& ObjectBuilder::probe() {
  const std::size_t mask = slots_.size() - 1;
  const std::uint32_t bits = slot_for(hash_, 0).hash_bits;
  const auto holds_name = [&](const Slot& slot) {
    return slot.hash_bits == bits && members_[slot.entry - 1].first == name_;
  };
  std::size_t index = hash_ & mask;
  while (slots_[index].entry != 0 && !holds_name(slots_[index])) index = (index + 1) & mask;
  return slots_[index];
}

// Member names are distinct, so each one takes the first free slot from its
// start, without comparing names; fetching slots ahead overlaps the misses.
void ObjectBuilder::rebuild() {
  for (std::size_t position = hashes_.size(); position < members_.size(); ++position) {
    hashes_.push_back(hash_of(members_[position].first));
  }
  slots_.assign(std::bit_ceil((members_.size() + 1) * 2), Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t position = 0; position < hashes_.size(); ++position) {
    if (position + kFetchAhead < hashes_.size()) {
      prefetch(&slots_[hashes_[position + kFetchAhead] & mask]);
    }
    std::size_t index = hashes_[position] & mask;
    while (slots_[index].entry != 0) index = (index + 1) & mask;
    slots_[index] = slot_for(hashes_[position], position);
  }
}

// Members have const names, so they cannot move without the risk of a throw,
// and the vector's own growth would copy every value. Here the values move and
// only the names are copied, most of them short enough to need no allocation.
void ObjectBuilder::make_room() {
  if (members_.size() < members_.capacity()) return;
  Members larger;
  larger.reserve(std::max<std::size_t>(kIndexedFrom, members_.capacity() * 2));
  for (auto& [name, value] : members_) larger.emplace_back(name, std::move(value));
  members_.swap(larger);
}

}  // namespace tarvox::json::detail
