#pragma once
// File-system states that tests arrange beside the core, the same way on every
// system: symbolic links and modification times.

#include <cstdint>
#include <string>

namespace tarvox::testing {

// Makes `link` a symbolic link to `target`, which need not exist. False when
// this system will not let the test make one: the test then skips, saying why
// (kNoSymlinks).
bool make_symlink(const std::string& target, const std::string& link);
inline constexpr const char* kNoSymlinks =
    "this system does not let the test make a symbolic link (Windows allows it in developer "
    "mode or to an administrator; Wine makes none)";

// Whether `path` itself (not what it names) is a symbolic link.
bool is_symlink(const std::string& path);

// Sets the file's last write time to `seconds` + `nanoseconds` after
// 1970-01-01 UTC (seconds negative for times before it); true when done.
bool set_modified(const std::string& path, std::int64_t seconds, std::int64_t nanoseconds = 0);

}  // namespace tarvox::testing

// Inside a test body or SetUp: makes the link, or skips the test.
#define TARVOX_SYMLINK_OR_SKIP(target, link)                  \
  if (!::tarvox::testing::make_symlink((target), (link))) \
  GTEST_SKIP() << ::tarvox::testing::kNoSymlinks
