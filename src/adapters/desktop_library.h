#pragma once
// The desktop app's configuration library (configLibrary/_meta.json): the list
// of gateway profiles it knows and the id of the one in use. Rewritten whole in
// a fixed layout, because the app itself keeps no hand-made layout there.

#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace tarvox {

// `text` is the file as read, none when there is no file. The result lists the
// program's own profile (once, under its fixed id and name) and applies it;
// every other entry and member stays where it was.
Result<std::string> library_with_own_profile(std::optional<std::string_view> text);

}  // namespace tarvox
