#pragma once
// The record reader refuses a member name that occurs twice in one object,
// which the shared JSON reader accepts (first position, last value).

#include <string_view>

namespace tarvox {

// Whether any object in the JSON text names a member twice. Only meaningful
// for text the JSON reader accepted.
bool has_duplicate_keys(std::string_view json_text);

}  // namespace tarvox
