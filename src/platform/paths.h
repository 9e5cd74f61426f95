#pragma once
// Path rules as pure functions. Both the Windows and the POSIX forms are always
// compiled and tested; the unprefixed names pick the form of the machine the
// program runs on.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvox::platform {

// Windows: a prefix and a root — drive + root (C:\x), UNC (\\server\share),
// verbatim (\\?\...) and device (\\.\...) paths. Not: \x, C:x, x\y.
bool windows_is_absolute(std::string_view path);
bool posix_is_absolute(std::string_view path);

// Appends `relative` exactly as written, with one separator between the two
// unless `directory` already ends in one ('\' or '/' on Windows, '/' on POSIX).
std::string windows_join(std::string_view directory, std::string_view relative);
std::string posix_join(std::string_view directory, std::string_view relative);

// The directory that contains `path`, or none when the path has no parent
// component (a bare name, a root).
std::optional<std::string> windows_parent(std::string_view path);
std::optional<std::string> posix_parent(std::string_view path);

// Component-wise equality: repeated separators and "." components are ignored,
// every other component must match exactly. Windows also treats '/' and '\' as
// the same separator and ignores the letter case of a drive letter.
bool windows_same_path(std::string_view a, std::string_view b);
bool posix_same_path(std::string_view a, std::string_view b);

// The entries of a PATH value, in order, empty ones included. Windows splits at
// ';' outside double quotes and drops the quotes; POSIX splits at ':'.
std::vector<std::string> windows_split_search_path(std::string_view value);
std::vector<std::string> posix_split_search_path(std::string_view value);

bool is_absolute(std::string_view path);
std::string join(std::string_view directory, std::string_view relative);
std::optional<std::string> parent(std::string_view path);
bool same_path(std::string_view a, std::string_view b);
std::vector<std::string> split_search_path(std::string_view value);

// The absolute ones of `paths`, in order: a relative search-path entry would
// depend on the working directory of the moment.
std::vector<std::string> absolute_only(std::vector<std::string> paths);

// A path as it appears inside a message: invalid UTF-8 shown as U+FFFD.
std::string display(std::string_view path);

}  // namespace tarvox::platform
