#pragma once
// The cross-process lock that keeps a second instance from changing
// configuration while an import or restore runs.

#include <memory>

#include "platform/platform.h"
#include "storage/locations.h"
#include "util/result.h"

namespace tarvox {

// Held while the object lives; the operating system drops it when the process ends.
class WriteLock {
 public:
  explicit WriteLock(std::unique_ptr<platform::OpenFile> file) : file_(std::move(file)) {}

 private:
  std::unique_ptr<platform::OpenFile> file_;
};

Result<WriteLock> acquire_write_lock(platform::Platform& os, const ConfigLocations& locations);

}  // namespace tarvox
