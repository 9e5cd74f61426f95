#pragma once
// The URL Standard's percent-encode sets and percent-decoding. Inputs are UTF-8
// bytes; encoding byte by byte gives the same text as encoding code points,
// because every set contains all non-ASCII code points.

#include <string>
#include <string_view>

namespace tarvox::url {

// Fragment and Query each add to C0Control; from Query on, each set contains
// the one before it.
enum class EncodeSet : unsigned char {
  C0Control,
  Fragment,
  Query,
  SpecialQuery,
  Path,
  Userinfo,
  Component,
};

// Appends `bytes` to `out`, writing each byte of `set` as "%XX" (upper-case hex).
void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set);

std::string percent_encode(std::string_view bytes, EncodeSet set);

// Every "%XX" with two hex digits becomes its byte; other '%' stay as they are.
std::string percent_decode(std::string_view text);

}  // namespace tarvox::url
