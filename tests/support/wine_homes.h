#pragma once
// Two homes side by side, one used by the Linux build and one by the Windows
// programs under Wine, compared file by file: the Windows program is pointed
// at the same places below its home as the Linux build's defaults, and what
// differs by nature (Windows paths in a few values) is mapped back.

#include <map>
#include <string>

#include "formats/json/json.h"
#include "support/temp_home.h"
#include "support/wine_build.h"

namespace tarvox::testing {

using HomeFiles = std::map<std::string, std::string>;

// The fake station's catalog for the imports into these homes: one model a
// Claude client takes, one a Codex client takes.
inline constexpr const char* kTwoModelCatalog =
    R"({"data":[{"id":"claude-sonnet-4-5","display_name":"Sonnet"},)"
    R"({"id":"gpt-5","context_window":400000}]})";

// The user's files before any import, at the Linux build's default places
// below HOME, with byte-order marks, CR LF and comments to keep.
const HomeFiles& user_files();

// The variables that point the Windows programs at those places in `home`.
WindowsVariables windows_locations(const TempHome& home);

// Every file and folder below the home but the program's own folder, `key`
// masked so that no failure message shows it.
HomeFiles client_files(const TempHome& home, const std::string& key);

// The Windows home's files as the Linux build would have written them:
// config.toml names the Codex catalog by its whole path, the one value that
// differs between the homes.
HomeFiles windows_files_as_linux(const TempHome& windows_home, const TempHome& linux_home,
                                 const std::string& key);

// Restoring takes back files; folders that an import made stay.
HomeFiles without_folders(HomeFiles files);

// A reply of the Windows program with its home's paths written as the Linux
// home's: "Z:\tmp\w\.claude\settings.json" becomes "/tmp/l/.claude/settings.json".
json::Value in_linux_home(const json::Value& value, const TempHome& windows_home,
                          const TempHome& linux_home);

}  // namespace tarvox::testing
