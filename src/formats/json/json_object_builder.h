#pragma once
// Builds one object of the reader in linear time. ordered_map's own inserts
// scan every member, so members are appended to its vector directly, and a
// hash index over member positions finds duplicate names. Internal to
// formats/json.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/json/json.h"

namespace tarvox::json::detail {

using Members = Value::object_t::Container;

class ObjectBuilder {
 public:
  // The name of the member whose value comes next. On a large object its
  // index slot is fetched here, so the cache miss overlaps reading the value.
  void set_name(std::string name);
  // A repeated name keeps its first place and takes the last value.
  void add(Value value);
  Value finish();

 private:
  // Open addressing over member positions: the index holds no copy of any
  // name. Each slot keeps the high half of the name's hash, so a probe reads
  // a member's name, another cache miss, only when that half matches.
  // Half-size fields keep the table small; four billion members would need
  // far more text than any input.
  struct Slot {
    std::uint32_t hash_bits = 0;
    std::uint32_t entry = 0;  // member position + 1, 0 when free
  };

  static Slot slot_for(std::uint64_t hash, std::size_t position);
  std::optional<std::size_t> find_or_claim();
  Slot& probe();
  void rebuild();
  void make_room();

  Members members_;
  std::string name_;
  std::uint64_t hash_ = 0;
  // Once the object is indexed: the hash of every member's name, so growing
  // the index never hashes a name twice.
  std::vector<std::uint64_t> hashes_;
  std::vector<Slot> slots_;
};

}  // namespace tarvox::json::detail
