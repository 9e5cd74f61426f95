#include "formats/json/json_object_builder.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <utility>

namespace tarvox::json::detail {
namespace {

// Small objects are the common case: below this many members a scan finds a
// duplicate name faster than hashing would.
constexpr std::size_t kIndexedFrom = 16;

std::uint64_t hash_of(std::string_view name) { return std::hash<std::string_view>{}(name); }


std::optional<std::size_t> scan(const Members& members, std::string_view name) {
  const auto found = std::find_if(members.begin(), members.end(),
                                  [&](const auto& member) { return member.first == name; });
  if (found == members.end()) return std::nullopt;
  return static_cast<std::size_t>(found - members.begin());
}

}  // namespace

std::optional<std::size_t> NameIndex::find_or_claim(const Members& members, std::string_view name) {
  if (members.size() < kIndexedFrom) return scan(members, name);
  // At most half the slots in use keeps probe sequences short.
  if ((members.size() + 1) * 2 > slots_.size()) rebuild(members);
  const std::uint64_t hash = hash_of(name);
  Slot& slot = probe(members, name, hash);
  if (slot.entry != 0) return slot.entry - 1;
  slot = slot_for(hash, members.size());
  return std::nullopt;
}

// The low bits of a hash pick the first slot, the high bits are kept in it.
std::uint32_t NameIndex::kept_bits(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

NameIndex::Slot NameIndex::slot_for(std::uint64_t hash, std::size_t position) {
  return Slot{.hash_bits = kept_bits(hash), .entry = static_cast<std::uint32_t>(position + 1)};
}

// The slot holding `name`, or the free slot where it belongs.
NameIndex::Slot& NameIndex::probe(const Members& members, std::string_view name, std::uint64_t hash) {
  const std::size_t mask = slots_.size() - 1;
  const std::uint32_t bits = kept_bits(hash);
  const auto holds_name = [&](const Slot& slot) {
    return slot.hash_bits == bits && members[slot.entry - 1].first == name;
  };
  std::size_t index = hash & mask;
  while (slots_[index].entry != 0 && !holds_name(slots_[index])) index = (index + 1) & mask;
  return slots_[index];
}

void NameIndex::rebuild(const Members& members) {
  slots_.assign(std::bit_ceil((members.size() + 1) * 2), Slot{});
  for (std::size_t position = 0; position < members.size(); ++position) {
    const std::string_view name = members[position].first;
    const std::uint64_t hash = hash_of(name);
    probe(members, name, hash) = slot_for(hash, position);
  }
}

void ObjectBuilder::add(std::string name, Value value) {
  if (const auto existing = index_.find_or_claim(members_, name)) {
    members_[*existing].second = std::move(value);
    return;
  }
  make_room();
  members_.emplace_back(std::move(name), std::move(value));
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

Value ObjectBuilder::finish() {
  Value object = Value::object();
  static_cast<Members&>(object.get_ref<Value::object_t&>()).swap(members_);
  return object;
}

}  // namespace tarvox::json::detail
