#include "adapters/desktop_library.h"

#include <algorithm>

#include "formats/json/json.h"
#include "storage/locations.h"

namespace tarvox {
namespace {

constexpr const char* kOwnProfileName = "Tarvox Connect";

constexpr const char* kNotJson = "Claude 桌面配置不是有效 JSON，未修改配置。";
constexpr const char* kNotObject = "Claude 桌面配置格式不正确，未修改配置。";
constexpr const char* kEntriesNotArray = "Claude 桌面配置目录的 entries 格式无效，未修改配置。";
constexpr const char* kUnrecognisedEntry = "Claude 桌面配置目录包含无法识别的条目，未修改配置。";
constexpr const char* kCannotWrite = "无法生成桌面配置目录。";

// The app names a profile file by the entry's id, so an entry without a string
// id cannot be understood and the library is left alone.
bool is_profile_entry(const json::Value& entry) {
  if (!entry.is_object()) return false;
  const auto id = entry.find("id");
  return id != entry.end() && id->is_string();
}

bool is_own_entry(const json::Value& entry) {
  return entry.at("id").get_ref<const std::string&>() == PROFILE_ID;
}

// The checked "entries" array, created empty at the end when missing.
Result<json::Value*> profile_entries(json::Value& library) {
  if (!library.contains("entries")) library["entries"] = json::Value::array();
  json::Value& entries = library["entries"];
  if (!entries.is_array()) return fail(kEntriesNotArray);
  if (!std::all_of(entries.begin(), entries.end(), is_profile_entry)) {
    return fail(kUnrecognisedEntry);
  }
  return &entries;
}

// Only the first own entry is touched, so a repeated import never adds a
// second one.
void list_own_profile(json::Value& entries) {
  const auto own = std::find_if(entries.begin(), entries.end(), is_own_entry);
  if (own != entries.end()) {
    (*own)["name"] = kOwnProfileName;
    return;
  }
  json::Value entry = json::Value::object();
  entry["id"] = std::string(PROFILE_ID);
  entry["name"] = kOwnProfileName;
  entries.push_back(std::move(entry));
}

}  // namespace

Result<std::string> library_with_own_profile(std::optional<std::string_view> text) {
  // No trimming and no byte-order-mark removal: the app reads the file as
  // strict JSON, so anything the strict reader refuses is reported, not fixed.
  auto library = json::parse(text.value_or("{}"));
  if (!library) return fail(kNotJson);
  if (!library->is_object()) return fail(kNotObject);
  auto entries = profile_entries(*library);
  if (!entries) return fail(entries.error());
  list_own_profile(**entries);
  (*library)["appliedId"] = std::string(PROFILE_ID);
  auto written = json::write_pretty(*library, "  ", "\n");
  if (!written) return fail(kCannotWrite);
  return std::move(*written);
}

}  // namespace tarvox
