#include "support/recording_platform.h"

#include <utility>

#include "platform/paths.h"

namespace tarvox::testing {

namespace {

DiskOp flush_of_parent(const std::string& path) {
  return {DiskOp::Kind::FlushDirectory, *platform::parent(path), {}, -1, {}, {}};
}

}  // namespace

class RecordingPlatform::File : public platform::OpenFile {
 public:
  File(RecordingPlatform& owner, std::unique_ptr<platform::OpenFile> inner, int id)
      : owner_(owner), inner_(std::move(inner)), id_(id) {}

  bool write_all(std::string_view bytes) override {
    if (!inner_->write_all(bytes)) return false;
    owner_.record({DiskOp::Kind::Write, {}, {}, id_, std::string(bytes), {}});
    return true;
  }
  bool flush() override {
    if (!inner_->flush()) return false;
    owner_.record({DiskOp::Kind::FlushFile, {}, {}, id_, {}, {}});
    return true;
  }
  bool try_lock_exclusive() override { return inner_->try_lock_exclusive(); }

 private:
  RecordingPlatform& owner_;
  std::unique_ptr<platform::OpenFile> inner_;
  int id_;
};

std::vector<DiskOp> RecordingPlatform::ops() const {
  const std::lock_guard guard(log_mutex_);
  return ops_;
}

void RecordingPlatform::record(DiskOp op) {
  const std::lock_guard guard(log_mutex_);
  ops_.push_back(std::move(op));
}

int RecordingPlatform::new_file(const std::string& path) {
  const std::lock_guard guard(log_mutex_);
  const int id = next_file_++;
  files_[path] = id;
  ops_.push_back({DiskOp::Kind::CreateFile, path, {}, id, {}, {}});
  return id;
}

std::unique_ptr<platform::OpenFile> RecordingPlatform::recorded(
    std::unique_ptr<platform::OpenFile> file, int id) {
  if (!file) return nullptr;
  return std::make_unique<File>(*this, std::move(file), id);
}

bool RecordingPlatform::create_directories(const std::string& path) {
  // The directories that this call creates, the outermost first.
  std::vector<std::string> missing;
  for (std::optional<std::string> at = path; at && !FaultPlatform::metadata(*at, nullptr);
       at = platform::parent(*at)) {
    missing.insert(missing.begin(), *at);
  }
  if (!FaultPlatform::create_directories(path)) return false;
  for (const std::string& directory : missing) {
    record({DiskOp::Kind::MakeDirectory, directory, {}, -1, {}, {}});
  }
  // The platform makes the new names durable, each in the directory above.
  for (const std::string& directory : missing) record(flush_of_parent(directory));
  return true;
}

platform::CreatedFile RecordingPlatform::create_exclusive(const std::string& path) {
  platform::CreatedFile created = FaultPlatform::create_exclusive(path);
  if (created.outcome == platform::CreateOutcome::Created) {
    created.file = recorded(std::move(created.file), new_file(path));
  }
  return created;
}

std::unique_ptr<platform::OpenFile> RecordingPlatform::open_or_create(const std::string& path) {
  const bool existed = FaultPlatform::metadata(path, nullptr).has_value();
  auto file = FaultPlatform::open_or_create(path);
  if (!file) return nullptr;
  // A file that was there already keeps its bytes; only the lock file is
  // opened this way, and it is never written.
  return existed ? std::move(file) : recorded(std::move(file), new_file(path));
}

bool RecordingPlatform::replace_file(const std::string& from, const std::string& to) {
  if (!FaultPlatform::replace_file(from, to)) return false;
  const std::lock_guard guard(log_mutex_);
  const int id = files_.at(from);
  files_.erase(from);
  files_[to] = id;
  ops_.push_back({DiskOp::Kind::Rename, from, to, id, {}, {}});
  // The platform promises a durable rename: it flushes the directory.
  ops_.push_back(flush_of_parent(to));
  return true;
}

platform::SwapOutcome RecordingPlatform::swap_file(const std::string& from, const std::string& to,
                                                   const std::optional<std::string>& displaced) {
  const auto outcome = FaultPlatform::swap_file(from, to, displaced);
  if (outcome != platform::SwapOutcome::Swapped) return outcome;
  const std::lock_guard guard(log_mutex_);
  const int id = files_.at(from);
  files_.erase(from);
  if (const auto replaced = files_.find(to); replaced != files_.end()) {
    if (displaced) files_[*displaced] = replaced->second;
    files_.erase(replaced);
  }
  files_[to] = id;
  // Without a displaced file it is a rename that found no file to replace.
  if (displaced) {
    ops_.push_back({DiskOp::Kind::Swap, from, to, id, {}, *displaced});
  } else {
    ops_.push_back({DiskOp::Kind::Rename, from, to, id, {}, {}});
  }
  // Durable like a rename: the platform flushes the directory.
  ops_.push_back(flush_of_parent(to));
  return outcome;
}

bool RecordingPlatform::remove_file(const std::string& path) {
  if (!FaultPlatform::remove_file(path)) return false;
  const std::lock_guard guard(log_mutex_);
  files_.erase(path);
  ops_.push_back({DiskOp::Kind::Unlink, path, {}, -1, {}, {}});
  // Deletions are as durable as renames.
  ops_.push_back(flush_of_parent(path));
  return true;
}

}  // namespace tarvox::testing
