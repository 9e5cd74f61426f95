#include "restore/review_fingerprint.h"

#include "formats/json/json.h"
#include "storage/sha256.h"

namespace tarvox::restore {

std::optional<std::string> review_fingerprint(
    std::string_view record_text, const std::vector<std::optional<std::string>>& current_texts) {
  json::Value file_hashes = json::Value::array();
  for (const auto& text : current_texts) {
    file_hashes.push_back(text ? json::Value(sha256_hex(*text)) : json::Value(nullptr));
  }
  json::Value fingerprinted = json::Value::array();
  fingerprinted.push_back(sha256_hex(record_text));
  fingerprinted.push_back(std::move(file_hashes));
  const auto text = json::write_compact(fingerprinted);
  if (!text) return std::nullopt;
  return sha256_hex(*text);
}

}  // namespace tarvox::restore
