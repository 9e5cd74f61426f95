#pragma once
// Builds one object of the reader in linear time: ordered_map's own inserts
// scan every member, so members are appended to its vector directly, with a
// hash index to find duplicate names. Internal to formats/json.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/json/json.h"

namespace tarvox::json::detail {

using Members = Value::object_t::Container;

// Open addressing over member positions: the index holds no copy of any name
// and costs one allocation per growth. Each slot keeps part of the name's hash
// too, so a probe reads a member's name only when that part matches; on large
// objects every such read is a cache miss.
class NameIndex {
 public:
  // The position of the member called `name`; when there is none, the index
  // takes `name` for the member the caller appends next.
  std::optional<std::size_t> find_or_claim(const Members& members, std::string_view name);

 private:
  // Half-size fields keep the table small enough to stay in cache longer; an
  // object of four billion members would need far more text than any input.
  struct Slot {
    std::uint32_t hash_bits = 0;
    std::uint32_t entry = 0;  // member position + 1, 0 when free
  };

  static std::uint32_t kept_bits(std::uint64_t hash);
  static Slot slot_for(std::uint64_t hash, std::size_t position);
  Slot& probe(const Members& members, std::string_view name, std::uint64_t hash);
  void rebuild(const Members& members);

  std::vector<Slot> slots_;
};

class ObjectBuilder {
 public:
  // A repeated name keeps its first place and takes the last value.
  void add(std::string name, Value value);
  Value finish();

 private:
  void make_room();

  Members members_;
  NameIndex index_;
};

}  // namespace tarvox::json::detail
