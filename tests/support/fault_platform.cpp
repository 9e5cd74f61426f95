#include "support/fault_platform.h"

#include <cstdlib>
#include <utility>

namespace tarvox::testing {

CallMatcher every_call() {
  return [](const std::string&) { return true; };
}

CallMatcher path_is(std::string path) {
  return [path = std::move(path)](const std::string& candidate) { return candidate == path; };
}

CallMatcher path_ends_with(std::string suffix) {
  return [suffix = std::move(suffix)](const std::string& candidate) {
    return candidate.size() >= suffix.size() &&
           candidate.compare(candidate.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
}

CallMatcher path_contains(std::string part) {
  return [part = std::move(part)](const std::string& candidate) {
    return candidate.find(part) != std::string::npos;
  };
}

CallMatcher nth_call(int n, CallMatcher among) {
  return [n, among = std::move(among), seen = 0](const std::string& path) mutable {
    return among(path) && ++seen == n;
  };
}

// Routes the operations of an open file through the owner's log and faults.
class FaultPlatform::File : public platform::OpenFile {
 public:
  File(FaultPlatform& owner, std::unique_ptr<platform::OpenFile> inner, std::string path)
      : owner_(owner), inner_(std::move(inner)), path_(std::move(path)) {}

  bool write_all(std::string_view bytes) override {
    return owner_.enter(Op::WriteAll, path_) == Fault::None && inner_->write_all(bytes);
  }
  bool flush() override {
    return owner_.enter(Op::Flush, path_) == Fault::None && inner_->flush();
  }
  bool try_lock_exclusive() override {
    return owner_.enter(Op::TryLock, path_) == Fault::None && inner_->try_lock_exclusive();
  }

 private:
  FaultPlatform& owner_;
  std::unique_ptr<platform::OpenFile> inner_;
  std::string path_;
};

// Routes the polls of a started program through the owner's log and faults.
class FaultPlatform::Child : public platform::ChildProgram {
 public:
  Child(FaultPlatform& owner, std::unique_ptr<platform::ChildProgram> inner, std::string program)
      : owner_(owner), inner_(std::move(inner)), program_(std::move(program)) {}

  Poll poll() override {
    if (owner_.enter(Op::PollProgram, program_) != Fault::None) return {State::Unknown, -1};
    return inner_->poll();
  }
  void kill_and_reap() override { inner_->kill_and_reap(); }
  std::optional<std::string> read_output(std::size_t limit) override {
    return inner_->read_output(limit);
  }

 private:
  FaultPlatform& owner_;
  std::unique_ptr<platform::ChildProgram> inner_;
  std::string program_;
};

FaultPlatform::FaultPlatform(std::optional<std::string> profile) : profile_(std::move(profile)) {}

void FaultPlatform::set_profile(std::optional<std::string> profile) {
  const std::lock_guard guard(mutex_);
  profile_ = std::move(profile);
}

void FaultPlatform::set_env(const std::string& name, std::string value) {
  const std::lock_guard guard(mutex_);
  environment_[name] = std::move(value);
}

void FaultPlatform::fail(Op op, CallMatcher which) {
  const std::lock_guard guard(mutex_);
  rules_.push_back({op, std::move(which), Fault::Fail});
}

void FaultPlatform::fail_after(Op op, CallMatcher which) {
  const std::lock_guard guard(mutex_);
  rules_.push_back({op, std::move(which), Fault::FailAfter});
}

void FaultPlatform::refuse_swaps(CallMatcher which) {
  const std::lock_guard guard(mutex_);
  rules_.push_back({Op::SwapFile, std::move(which), Fault::Unsupported});
}

void FaultPlatform::take_names(CallMatcher which) {
  const std::lock_guard guard(mutex_);
  rules_.push_back({Op::CreateExclusive, std::move(which), Fault::NameTaken});
}

void FaultPlatform::crash(Op op, CallMatcher which) {
  const std::lock_guard guard(mutex_);
  rules_.push_back({op, std::move(which), Fault::Crash});
}

void FaultPlatform::set_policy_values(
    platform::RegistryHive hive, std::optional<std::vector<platform::RegistryValue>> values) {
  const std::lock_guard guard(mutex_);
  policy_[hive] = std::move(values);
}

void FaultPlatform::set_wall_clock_ns(std::int64_t ns) {
  const std::lock_guard guard(mutex_);
  wall_clock_ns_ = ns;
}

void FaultPlatform::advance_monotonic(std::chrono::nanoseconds by) {
  const std::lock_guard guard(mutex_);
  monotonic_ += by;
}

std::vector<Call> FaultPlatform::calls() const {
  const std::lock_guard guard(mutex_);
  return calls_;
}

std::vector<Call> FaultPlatform::calls_of(Op op) const {
  std::vector<Call> matching;
  for (Call& call : calls()) {
    if (call.op == op) matching.push_back(std::move(call));
  }
  return matching;
}

std::size_t FaultPlatform::count(Op op) const { return calls_of(op).size(); }

FaultPlatform::Fault FaultPlatform::enter(Op op, const std::string& path) {
  const std::lock_guard guard(mutex_);
  calls_.push_back({op, path});
  Fault hit = Fault::None;
  // Every matcher of the operation sees every call, so counting matchers stay
  // in step even when an earlier rule already hit.
  for (Rule& rule : rules_) {
    if (rule.op == op && rule.which(path) && hit == Fault::None) hit = rule.fault;
  }
  if (hit == Fault::Crash) std::_Exit(kCrashStatus);
  return hit;
}

std::unique_ptr<platform::OpenFile> FaultPlatform::wrap(std::unique_ptr<platform::OpenFile> file,
                                                        const std::string& path) {
  if (!file) return nullptr;
  return std::make_unique<File>(*this, std::move(file), path);
}

std::optional<std::string> FaultPlatform::profile_dir() {
  const std::lock_guard guard(mutex_);
  return profile_;
}

std::optional<std::string> FaultPlatform::env(const std::string& name) {
  if (enter(Op::Env, name) != Fault::None) return std::nullopt;
  const std::lock_guard guard(mutex_);
  const auto found = environment_.find(name);
  if (found == environment_.end()) return std::nullopt;
  return found->second;
}

bool FaultPlatform::is_link(const std::string& path) {
  return enter(Op::IsLink, path) == Fault::None && platform::SystemPlatform::is_link(path);
}

std::optional<platform::Metadata> FaultPlatform::metadata(const std::string& path,
                                                          platform::MetadataError* error) {
  if (enter(Op::Metadata, path) == Fault::None) return platform::SystemPlatform::metadata(path, error);
  if (error != nullptr) *error = platform::MetadataError::Other;
  return std::nullopt;
}

bool FaultPlatform::create_directories(const std::string& path) {
  const Fault fault = enter(Op::CreateDirectories, path);
  if (fault == Fault::Fail) return false;
  return platform::SystemPlatform::create_directories(path) && fault != Fault::FailAfter;
}

std::optional<std::string> FaultPlatform::read_file(const std::string& path, std::size_t limit) {
  if (enter(Op::ReadFile, path) != Fault::None) return std::nullopt;
  return platform::SystemPlatform::read_file(path, limit);
}

platform::CreatedFile FaultPlatform::create_exclusive(const std::string& path) {
  switch (enter(Op::CreateExclusive, path)) {
    case Fault::Fail: return {platform::CreateOutcome::Failed, nullptr};
    case Fault::NameTaken: return {platform::CreateOutcome::NameTaken, nullptr};
    case Fault::None:
    case Fault::FailAfter:  // only the name changes have a flush that can fail after them
    case Fault::Unsupported:
    case Fault::Crash: break;
  }
  platform::CreatedFile created = platform::SystemPlatform::create_exclusive(path);
  created.file = wrap(std::move(created.file), path);
  return created;
}

std::unique_ptr<platform::OpenFile> FaultPlatform::open_or_create(const std::string& path) {
  if (enter(Op::OpenOrCreate, path) != Fault::None) return nullptr;
  return wrap(platform::SystemPlatform::open_or_create(path), path);
}

bool FaultPlatform::replace_file(const std::string& from, const std::string& to) {
  const Fault fault = enter(Op::ReplaceFile, to);
  if (fault == Fault::Fail) return false;
  return platform::SystemPlatform::replace_file(from, to) && fault != Fault::FailAfter;
}

bool FaultPlatform::remove_file(const std::string& path) {
  const Fault fault = enter(Op::RemoveFile, path);
  if (fault == Fault::Fail) return false;
  return platform::SystemPlatform::remove_file(path) && fault != Fault::FailAfter;
}

platform::SwapOutcome FaultPlatform::swap_file(const std::string& from, const std::string& to,
                                               const std::optional<std::string>& displaced) {
  const Fault fault = enter(Op::SwapFile, to);
  if (fault == Fault::Fail) return platform::SwapOutcome::Failed;
  if (fault == Fault::Unsupported) return platform::SwapOutcome::Unsupported;
  const auto outcome = platform::SystemPlatform::swap_file(from, to, displaced);
  if (fault == Fault::FailAfter && outcome == platform::SwapOutcome::Swapped) {
    return platform::SwapOutcome::Failed;
  }
  return outcome;
}

std::optional<std::vector<std::string>> FaultPlatform::list_directory(const std::string& path) {
  if (enter(Op::ListDirectory, path) != Fault::None) return std::nullopt;
  return platform::SystemPlatform::list_directory(path);
}

std::unique_ptr<platform::ChildProgram> FaultPlatform::start_program(
    const std::string& program, const std::vector<std::string>& arguments,
    const std::vector<std::string>& extra_environment) {
  if (enter(Op::StartProgram, program) != Fault::None) return nullptr;
  auto child = platform::SystemPlatform::start_program(program, arguments, extra_environment);
  if (!child) return nullptr;
  return std::make_unique<Child>(*this, std::move(child), program);
}

std::optional<std::vector<platform::RegistryValue>> FaultPlatform::policy_values(
    platform::RegistryHive hive, const std::string& subkey) {
  if (enter(Op::PolicyValues, subkey) != Fault::None) return std::nullopt;
  const std::lock_guard guard(mutex_);
  const auto found = policy_.find(hive);
  return found == policy_.end() ? std::nullopt : found->second;
}

std::int64_t FaultPlatform::wall_clock_ns() {
  const std::lock_guard guard(mutex_);
  return wall_clock_ns_;
}

platform::MonotonicTime FaultPlatform::monotonic_now() {
  const std::lock_guard guard(mutex_);
  return monotonic_;
}

void FaultPlatform::sleep_for(std::chrono::milliseconds duration) {
  platform::SystemPlatform::sleep_for(duration);
  advance_monotonic(duration);
}

}  // namespace tarvox::testing
