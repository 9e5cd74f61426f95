#pragma once
// The fault platform plus a log of everything that changes the disk, in call
// order and with the bytes written, so that a test can replay any part of it:
// the input of the power-loss harness (tests/unit/power_loss_test.cpp). It sits
// under the platform interface, so it records the Windows build too. The
// flushes of directories that the platform makes inside an operation (every
// name change is durable when it returns) are logged as that operation's own
// last step.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/fault_platform.h"

namespace tarvox::testing {

struct DiskOp {
  enum class Kind {
    MakeDirectory,   // path: the new directory
    CreateFile,      // path: the new (empty) file
    Write,           // file, bytes: appended to the file
    FlushFile,       // file: its data is on the disk
    Rename,          // path → target, replacing the target
    Swap,            // target → displaced and path → target, in one step
    Unlink,          // path
    FlushDirectory,  // path: the directory's names are on the disk
  };
  Kind kind;
  std::string path;
  std::string target;  // Rename and Swap only
  int file = -1;  // which file (an inode): CreateFile, Write, FlushFile, Rename, Swap
  std::string bytes;      // Write only
  std::string displaced;  // Swap with a displaced file only
};

class RecordingPlatform : public FaultPlatform {
 public:
  using FaultPlatform::FaultPlatform;

  // Only what succeeded: an operation that failed changed nothing.
  std::vector<DiskOp> ops() const;

  bool create_directories(const std::string& path) override;
  platform::CreatedFile create_exclusive(const std::string& path) override;
  std::unique_ptr<platform::OpenFile> open_or_create(const std::string& path) override;
  bool replace_file(const std::string& from, const std::string& to) override;
  bool remove_file(const std::string& path) override;
  platform::SwapOutcome swap_file(const std::string& from, const std::string& to,
                                  const std::optional<std::string>& displaced) override;

 private:
  class File;
  void record(DiskOp op);
  int new_file(const std::string& path);
  std::unique_ptr<platform::OpenFile> recorded(std::unique_ptr<platform::OpenFile> file, int id);

  mutable std::mutex log_mutex_;
  std::vector<DiskOp> ops_;
  std::map<std::string, int> files_;  // names bound to files this run created
  int next_file_ = 0;
};

}  // namespace tarvox::testing
