#pragma once
// Bytes as text for fingerprints.

#include <span>
#include <string>

namespace tarvox {

// Two lowercase hexadecimal digits per byte, most significant first.
std::string to_lower_hex(std::span<const unsigned char> bytes);

}  // namespace tarvox
