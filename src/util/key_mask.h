#pragma once
// What is shown in place of the API key wherever a text that holds it is
// displayed (the diffs of a dry run, a station's error excerpt).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvox {

// "…" and at most the key's last four characters, fewer for short keys so
// that at most a quarter of the key shows; keys written as "sk-..." keep that
// common marker in front ("sk-…7f3a"). A mask never contains the key.
std::string key_mask(std::string_view key);

// The text with every occurrence of each key replaced by that key's mask, in
// one pass from the start; where two keys start at the same place the longer
// one is masked.
std::optional<std::string> mask_keys(const std::optional<std::string>& text,
                                     const std::vector<std::string>& keys);

}  // namespace tarvox
