#pragma once
// The review fingerprint that ties a restore to the preview the user saw: it
// covers the record and every listed file without carrying their texts.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvox::restore {

// sha256_hex of the compact JSON [sha256_hex(record), [sha256_hex(file) or
// null per entry]]. Equal states give equal ids, whatever the time; none when
// the array cannot be written.
std::optional<std::string> review_fingerprint(
    std::string_view record_text, const std::vector<std::optional<std::string>>& current_texts);

}  // namespace tarvox::restore
