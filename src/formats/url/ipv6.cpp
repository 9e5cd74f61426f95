/*
 * Parses the text of an IPv6 address into eight 16-bit pieces and prints them in compressed form.
 * Ipv6Reader walks the text once, storing pieces from the left and noting where "::" stood; finish
 * then moves the pieces after that point to the right end. serialize_ipv6 works only from the
 * finished pieces, so different spellings of an address give the same text.
 */
#include "formats/url/ip_address.h"

#include <array>
#include <cstdint>
#include <utility>

namespace tarvox::url {
namespace {

using Pieces = std::array<std::uint16_t, 8>;

constexpr int kEnd = -1;

int hex_digit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Walks the text the way the standard's pointer does; kEnd past the end.
class Ipv6Reader {
 public:
  explicit Ipv6Reader(std::string_view text) : text_(text) {}

  std::optional<Pieces> read() {
    if (current() == ':') {
      if (peek(1) != ':') return std::nullopt;
      pointer_ += 2;
      // The "::" itself uses up one piece, which stays zero; compress_ is the index of the piece
      // after it.
      compress_ = ++piece_index_;
    }
    while (current() != kEnd) {
      if (piece_index_ == 8) return std::nullopt;
      if (current() == ':') {
        if (compress_) return std::nullopt;
        ++pointer_;
        compress_ = ++piece_index_;
        continue;
      }
      if (!read_piece()) return std::nullopt;
      if (ended_with_ipv4_) break;
    }
    return finish();
  }

 private:
  int current() const { return peek(0); }
  // The cast keeps bytes of 0x80 and above positive, so none can be mistaken for kEnd.
  int peek(std::size_t ahead) const {
    const std::size_t at = pointer_ + ahead;
    return at < text_.size() ? static_cast<unsigned char>(text_[at]) : kEnd;
  }

  // One hex piece and the ':' after it, or the embedded IPv4 tail.
  bool read_piece() {
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && hex_digit(current()) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_digit(current()));
      ++pointer_;
      ++length;
    }
    if (current() == '.') {
      if (length == 0) return false;
      // The digits were read as hex but belong to a decimal number, so step back and read them
      // again.
      pointer_ -= length;
      ended_with_ipv4_ = true;
      return read_ipv4_tail();
    }
    if (current() == ':') {
      ++pointer_;
      // A single ':' may not end the text. In "1::" the second ':' is still there, and read()
      // takes it as the compression.
      if (current() == kEnd) return false;
    } else if (current() != kEnd) {
      return false;
    }
    pieces_[piece_index_++] = static_cast<std::uint16_t>(value);
    return true;
  }

  bool read_ipv4_tail() {
    // The tail fills two pieces, so it can start at piece 6 at the latest.
    if (piece_index_ > 6) return false;
    int numbers_seen = 0;
    while (current() != kEnd) {
      if (numbers_seen > 0) {
        if (current() != '.' || numbers_seen >= 4) return false;
        ++pointer_;
      }
      if (!is_digit(current())) return false;
      int number = -1;
      while (is_digit(current())) {
        const int digit = current() - '0';
        // A digit after a leading 0 is refused, so "0" is fine but "01" is not.
        if (number == 0) return false;
        number = number < 0 ? digit : number * 10 + digit;
        if (number > 255) return false;
        ++pointer_;
      }
      // Two numbers share a piece: 192 then 168 gives 0xC0 * 0x100 + 0xA8 = 0xC0A8.
      pieces_[piece_index_] = static_cast<std::uint16_t>(pieces_[piece_index_] * 0x100 + number);
      ++numbers_seen;
      if (numbers_seen == 2 || numbers_seen == 4) ++piece_index_;
    }
    return numbers_seen == 4;
  }

  std::optional<Pieces> finish() {
    if (!compress_) {
      if (piece_index_ != 8) return std::nullopt;
      return pieces_;
    }
    std::size_t swaps = piece_index_ - *compress_;
    // Works from the last piece backwards, swapping zeros into the gap. "1::2:3" is stored as
    // 1,0,2,3 with compress_ 2 and two swaps: 3 goes to index 7, 2 to index 6.
    for (std::size_t index = 7; index != 0 && swaps > 0; --index, --swaps) {
      std::swap(pieces_[index], pieces_[*compress_ + swaps - 1]);
    }
    return pieces_;
  }

  std::string_view text_;
  std::size_t pointer_ = 0;
  std::size_t piece_index_ = 0;
  std::optional<std::size_t> compress_;
  bool ended_with_ipv4_ = false;
  Pieces pieces_{};
};

// The first longest run of at least two zero pieces, as [start, end).
std::pair<std::size_t, std::size_t> compressed_run(const Pieces& pieces) {
  std::pair<std::size_t, std::size_t> best{0, 0};
  for (std::size_t start = 0; start < pieces.size();) {
    if (pieces[start] != 0) {
      ++start;
      continue;
    }
    std::size_t end = start;
    while (end < pieces.size() && pieces[end] == 0) ++end;
    // The strict comparison keeps the first of equally long runs.
    if (end - start >= 2 && end - start > best.second - best.first) best = {start, end};
    start = end;
  }
  return best;
}

std::string serialize_ipv6(const Pieces& pieces) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto [skip_start, skip_end] = compressed_run(pieces);
  std::string out;
  for (std::size_t index = 0; index < pieces.size(); ++index) {
    if (index == skip_start && skip_end > skip_start) {
      // After index 0 the previous piece has already written one ':', so a single one completes
      // the "::".
      out += index == 0 ? "::" : ":";
      index = skip_end - 1;
      continue;
    }
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (pieces[index] >> shift) & 0xF;
      // Skips leading zeros but keeps the last digit, so 0x00a0 prints "a0" and 0 prints "0".
      if (leading && digit == 0 && shift != 0) continue;
      leading = false;
      out += kHex[digit];
    }
    if (index != 7) out += ':';
  }
  return out;
}

}  // namespace

std::optional<std::string> parse_ipv6(std::string_view text) {
  const auto pieces = Ipv6Reader(text).read();
  if (!pieces) return std::nullopt;
  return serialize_ipv6(*pieces);
}

}  // namespace tarvox::url
