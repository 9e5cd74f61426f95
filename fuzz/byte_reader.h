#pragma once
// Splits a fuzz input into a few choice bytes and the text they apply to, so
// one input decides both what a plan does and what it is applied to.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvox::fuzz {

class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  // 0 once the input is used up.
  std::uint8_t take() {
    if (rest_.empty()) return 0;
    const auto byte = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return byte;
  }

  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

}  // namespace tarvox::fuzz
