// The public TOML 1.0.0 suite (toml-test): every valid case decodes to its
// expected data and writes back byte for byte; every invalid case is refused.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "formats/toml/tagged_json.h"
#include "formats/toml/toml.h"
#include "support/conformance_suite.h"

namespace tarvox::toml {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> list_cases(const std::string& suite_dir, std::string_view kind) {
  std::vector<std::string> names;
  std::ifstream list(suite_dir + "files-toml-1.0.0");
  for (std::string line; std::getline(list, line);) {
    if (line.rfind(kind, 0) == 0 && line.size() > 5 && line.substr(line.size() - 5) == ".toml") {
      names.push_back(line);
    }
  }
  return names;
}

// toml-test compares date-times by meaning: 'T' or space, upper or lower
// case, trailing zeros of the fraction and a zero offset spelled +00:00 are
// all the same value.
std::string normalised_date_time(std::string text) {
  for (char& c : text) {
    if (c == 't' || c == ' ') c = 'T';
    if (c == 'z') c = 'Z';
  }
  for (const std::string_view zero : {"+00:00", "-00:00"}) {
    if (text.size() > zero.size() && text.substr(text.size() - zero.size()) == zero) {
      text.replace(text.size() - zero.size(), zero.size(), "Z");
    }
  }
  const std::size_t dot = text.find('.');
  if (dot != std::string::npos) {
    std::size_t digits_end = dot + 1;
    while (digits_end < text.size() && std::isdigit(static_cast<unsigned char>(text[digits_end]))) {
      ++digits_end;
    }
    std::size_t kept_end = digits_end;
    while (kept_end > dot + 1 && text[kept_end - 1] == '0') --kept_end;
    if (kept_end == dot + 1) kept_end = dot;
    text.erase(kept_end, digits_end - kept_end);
  }
  return text;
}

bool same_float(const std::string& a, const std::string& b) {
  const double x = std::stod(a);
  const double y = std::stod(b);
  if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
  return x == y;
}

bool same_scalar(const nlohmann::json& got, const nlohmann::json& want) {
  const std::string type = want["type"];
  if (got["type"] != type) return false;
  const std::string a = got["value"];
  const std::string b = want["value"];
  if (type == "integer") return std::stoll(a) == std::stoll(b);
  if (type == "float") return same_float(a, b);
  if (type.rfind("date", 0) == 0 || type == "time-local") {
    return normalised_date_time(a) == normalised_date_time(b);
  }
  return a == b;
}

bool is_tagged_scalar(const nlohmann::json& value) {
  return value.is_object() && value.size() == 2 && value.contains("type") && value["type"].is_string() &&
         value.contains("value") && value["value"].is_string();
}

bool same_data(const nlohmann::json& got, const nlohmann::json& want) {
  if (is_tagged_scalar(want)) return is_tagged_scalar(got) && same_scalar(got, want);
  if (want.is_array()) {
    if (!got.is_array() || got.size() != want.size()) return false;
    for (std::size_t i = 0; i < want.size(); ++i) {
      if (!same_data(got[i], want[i])) return false;
    }
    return true;
  }
  if (!want.is_object() || !got.is_object() || got.size() != want.size()) return false;
  for (const auto& [key, value] : want.items()) {
    if (!got.contains(key) || !same_data(got[key], value)) return false;
  }
  return true;
}

class TomlConformance : public testing::ConformanceSuiteTest {
 protected:
  TomlConformance() : ConformanceSuiteTest("toml-test") {}

  std::vector<std::string> cases(std::string_view kind) const { return list_cases(suite_dir(), kind); }
  std::string read_case(const std::string& name) const { return read_file(suite_dir() + name); }
};

TEST_F(TomlConformance, ValidCasesDecodeToTheirExpectedData) {
  const std::vector<std::string> valid = cases("valid/");
  ASSERT_FALSE(valid.empty()) << "no valid cases listed under " << suite_dir();
  for (const std::string& name : valid) {
    const auto document = parse(read_case(name));
    if (!document) {
      ADD_FAILURE() << name << " refused: " << document.error().description;
      continue;
    }
    const auto expected = nlohmann::json::parse(read_case(name.substr(0, name.size() - 5) + ".json"));
    EXPECT_TRUE(same_data(to_tagged_json(*document), expected))
        << name << " decoded to " << to_tagged_json(*document).dump();
  }
}

TEST_F(TomlConformance, ValidCasesWriteBackByteForByte) {
  for (const std::string& name : cases("valid/")) {
    const std::string text = read_case(name);
    const auto document = parse(text);
    if (!document) continue;  // reported by the decoding test
    EXPECT_EQ(write(*document), text) << name;
  }
}

// Cut anywhere, a valid file is refused cleanly or read and written back.
TEST_F(TomlConformance, EveryTruncationOfAValidCaseIsRefusedOrKept) {
  for (const std::string& name : cases("valid/")) {
    const std::string text = read_case(name);
    for (std::size_t length = 0; length < text.size(); ++length) {
      const std::string_view prefix = std::string_view(text).substr(0, length);
      const auto document = parse(prefix);
      if (document) {
        EXPECT_EQ(write(*document), prefix) << name << " cut at " << length;
      }
    }
  }
}

TEST_F(TomlConformance, InvalidCasesAreRefused) {
  const std::vector<std::string> invalid = cases("invalid/");
  ASSERT_FALSE(invalid.empty());
  for (const std::string& name : invalid) {
    EXPECT_FALSE(parse(read_case(name)).has_value()) << name << " was accepted";
  }
}

}  // namespace
}  // namespace tarvox::toml
