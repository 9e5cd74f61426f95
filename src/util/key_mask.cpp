#include "util/key_mask.h"

#include <algorithm>
#include <cstddef>

namespace tarvox {
namespace {

constexpr std::string_view kEllipsis = "…";
constexpr std::string_view kMarker = "sk-";
constexpr std::size_t kMaxShown = 4;
// For the odd key that its own mask would still contain.
constexpr std::string_view kHidden = "[已隐藏]";

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

std::size_t characters(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char byte) { return !is_continuation(byte); }));
}

// The last `count` characters of UTF-8 text.
std::string_view last_characters(std::string_view text, std::size_t count) {
  std::size_t start = text.size();
  for (std::size_t taken = 0; taken < count && start > 0;) {
    --start;
    if (!is_continuation(text[start])) ++taken;
  }
  return text.substr(start);
}

}  // namespace

std::string key_mask(std::string_view key) {
  const bool marked = key.starts_with(kMarker);
  const std::string_view secret = marked ? key.substr(kMarker.size()) : key;
  const std::size_t shown = std::min(kMaxShown, characters(secret) / 4);
  std::string mask(marked ? kMarker : "");
  mask += kEllipsis;
  mask += last_characters(secret, shown);
  if (mask.find(key) != std::string::npos) return std::string(kHidden);
  return mask;
}

std::optional<std::string> mask_keys(const std::optional<std::string>& text,
                                     const std::vector<std::string>& keys) {
  if (!text) return text;
  const std::string_view all = *text;
  // Where each key occurs next, at or after `done`.
  std::vector<std::size_t> next(keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k) {
    next[k] = keys[k].empty() ? std::string_view::npos : all.find(keys[k]);
  }
  std::string masked;
  std::size_t done = 0;
  for (;;) {
    std::size_t chosen = keys.size();
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (next[k] != std::string_view::npos && next[k] < done) next[k] = all.find(keys[k], done);
      if (next[k] == std::string_view::npos) continue;
      if (chosen == keys.size() || next[k] < next[chosen] ||
          (next[k] == next[chosen] && keys[k].size() > keys[chosen].size())) {
        chosen = k;
      }
    }
    if (chosen == keys.size()) break;
    masked += all.substr(done, next[chosen] - done);
    masked += key_mask(keys[chosen]);
    done = next[chosen] + keys[chosen].size();
  }
  masked += all.substr(done);
  return masked;
}

}  // namespace tarvox
