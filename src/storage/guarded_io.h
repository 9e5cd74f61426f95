#pragma once
// The only way the program reads and writes user files: links refused, size
// capped, UTF-8 only, and every write replaces its target in one rename after a
// full flush.

#include <cstdint>
#include <functional>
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
// Asked after the temporary file is flushed and right before it replaces the
// target, so a caller can catch another program's write as late as possible.
using ReplaceCheck = std::function<Status()>;

Status write_config(platform::Platform& os, const std::string& path, const std::string& text,
                    const ReplaceCheck& before_replace = {});

// Whether the path's metadata can be read (following links).
bool path_exists(platform::Platform& os, const std::string& path);

}  // namespace tarvox
