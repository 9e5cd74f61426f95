#include "storage/duplicate_keys.h"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_set>
#include <vector>

namespace tarvox {

namespace {

using Json = nlohmann::json;

// Walks the text without building a document: one set of names per open
// object, and the walk stops at the first repeated name.
class DuplicateKeyFinder : public nlohmann::json_sax<Json> {
 public:
  bool found() const { return found_; }

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }

  bool start_object(std::size_t) override {
    open_objects_.emplace_back();
    return true;
  }

  bool key(string_t& name) override {
    found_ = !open_objects_.back().insert(name).second;
    return !found_;
  }

  bool end_object() override {
    open_objects_.pop_back();
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  std::vector<std::unordered_set<std::string>> open_objects_;
  bool found_ = false;
};

}  // namespace

bool has_duplicate_keys(std::string_view json_text) {
  DuplicateKeyFinder finder;
  Json::sax_parse(json_text.begin(), json_text.end(), &finder);
  return finder.found();
}

}  // namespace tarvox
