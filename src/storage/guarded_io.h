#pragma once
// The only way the program reads and writes user files: links refused, size
// capped, UTF-8 only, and every write replaces its target in one rename after a
// full flush.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "util/result.h"

namespace tarvox {

inline constexpr std::uint64_t MAX_CONFIG_BYTES = 8'388'608;

// Absent (nullopt) when there is no file at the path.
using ReadResult = Result<std::optional<std::string>>;

Status refuse_link(platform::Platform& os, const std::string& path);
Status ensure_dir(platform::Platform& os, const std::string& directory);
ReadResult read_config(platform::Platform& os, const std::string& path);

// For the program's own files, which no other program writes.
Status write_config(platform::Platform& os, const std::string& path, const std::string& text);

// What a write of a client file expects to replace: the text read at the
// caller's last check (none: no file), and the message that stops the write
// when another program has changed the file since.
struct Expected {
  std::optional<std::string> text;
  std::string changed_message;
};

// For a client file, which the client itself may write at any moment: the file
// is compared once more right before it is replaced, and the file that the
// replace took away is compared again. When that was not the expected text,
// it is put back and the write fails with the message.
Status write_config(platform::Platform& os, const std::string& path, const std::string& text,
                    const Expected& expected);

// Whether the path's metadata can be read (following links).
bool path_exists(platform::Platform& os, const std::string& path);

}  // namespace tarvox
