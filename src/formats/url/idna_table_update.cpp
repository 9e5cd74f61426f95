#include "formats/url/idna_table_update.h"

#include <array>

#include "util/utf8.h"

namespace tarvox::url {
namespace {

// Characters first..last map to target + (c - first); a target of 0 means the
// character is ignored. The complete difference between ICU 72's table and
// the current one for characters assigned in Unicode 15.0.
struct Remap {
  char32_t first;
  char32_t last;
  char32_t target;
};

constexpr std::array<Remap, 18> kRemaps{{
    {0x04C0, 0x04C0, 0x04CF},    // CYRILLIC LETTER PALOCHKA
    {0x10A0, 0x10C5, 0x2D00},    // GEORGIAN CAPITAL LETTER AN..HOE
    {0x115F, 0x1160, 0},         // HANGUL CHOSEONG/JUNGSEONG FILLER
    {0x17B4, 0x17B5, 0},         // KHMER VOWEL INHERENT AQ, AA
    {0x180E, 0x180E, 0},         // MONGOLIAN VOWEL SEPARATOR
    {0x1E9E, 0x1E9E, 0x00DF},    // LATIN CAPITAL LETTER SHARP S
    {0x2061, 0x2063, 0},         // FUNCTION APPLICATION..INVISIBLE SEPARATOR
    {0x206A, 0x206F, 0},         // INHIBIT SYMMETRIC SWAPPING..NOMINAL DIGIT SHAPES
    {0x2132, 0x2132, 0x214E},    // TURNED CAPITAL F
    {0x2183, 0x2183, 0x2184},    // ROMAN NUMERAL REVERSED ONE HUNDRED
    {0x3164, 0x3164, 0},         // HANGUL FILLER
    {0xFFA0, 0xFFA0, 0},         // HALFWIDTH HANGUL FILLER
    {0x1D173, 0x1D17A, 0},       // MUSICAL SYMBOL BEGIN BEAM..END PHRASE
    {0x2F868, 0x2F868, 0x36FC},  // CJK COMPATIBILITY IDEOGRAPHs whose
    {0x2F874, 0x2F874, 0x5F53},  // decompositions were corrected
    {0x2F91F, 0x2F91F, 0x243AB},
    {0x2F95F, 0x2F95F, 0x7AEE},
    {0x2F9BF, 0x2F9BF, 0x45D7},
}};

const Remap* find_remap(char32_t c) {
  if (c < kRemaps.front().first) return nullptr;
  for (const auto& remap : kRemaps) {
    if (c >= remap.first && c <= remap.last) return &remap;
  }
  return nullptr;
}

}  // namespace

std::string apply_newer_idna_mappings(std::string_view domain) {
  std::string out;
  out.reserve(domain.size());
  std::size_t next = 0;
  while (next < domain.size()) {
    const std::size_t start = next;
    const char32_t c = utf8::decode_next(domain, next);
    const Remap* remap = find_remap(c);
    if (remap == nullptr) {
      out.append(domain.substr(start, next - start));
    } else if (remap->target != 0) {
      utf8::append(out, remap->target + (c - remap->first));
    }
  }
  return out;
}

}  // namespace tarvox::url
