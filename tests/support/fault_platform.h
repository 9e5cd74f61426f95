#pragma once
// The real POSIX platform with a fake user and environment, fake clocks, a log
// of every file operation, and faults that tests switch on per operation:
// every call, the nth call, or the calls whose path matches.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tarvox::testing {

enum class Op {
  Env,  // path: the variable's name
  IsLink,
  Metadata,
  CreateDirectories,
  ReadFile,
  CreateExclusive,
  OpenOrCreate,
  ReplaceFile,  // path: the target
  RemoveFile,
  SwapFile,  // path: the target
  WriteAll,  // file operations: path of the file
  Flush,
  TryLock,
  ListDirectory,
  StartProgram,  // path: the program
  PollProgram,   // path: the program; a fault makes the poll answer Unknown
  PolicyValues,  // path: the subkey
};

struct Call {
  Op op;
  std::string path;
  bool operator==(const Call&) const = default;
};

// Asked once per call of the operation it is attached to, in call order, so a
// matcher may count.
using CallMatcher = std::function<bool(const std::string& path)>;

CallMatcher every_call();
CallMatcher path_is(std::string path);
CallMatcher path_ends_with(std::string suffix);
CallMatcher path_contains(std::string part);
// The nth call (from 1) among those that `among` accepts.
CallMatcher nth_call(int n, CallMatcher among = every_call());

class FaultPlatform : public platform::SystemPlatform {
 public:
  // No profile and an empty environment unless a test sets them: nothing
  // reaches the real home or the real environment.
  explicit FaultPlatform(std::optional<std::string> profile = std::nullopt);

  void set_profile(std::optional<std::string> profile);
  void set_env(const std::string& name, std::string value);

  // The matched calls fail the way the operation reports failure: false, none,
  // a null file, CreateOutcome::Failed, MetadataError::Other, "unset", "no link".
  void fail(Op op, CallMatcher which = every_call());
  // The matched calls of create_directories, replace_file, remove_file and
  // swap_file are carried out and then report failure: the flush that makes
  // them durable failed (an I/O error, a full disk).
  void fail_after(Op op, CallMatcher which = every_call());
  // The matched calls of swap_file answer that the file system cannot swap.
  void refuse_swaps(CallMatcher which = every_call());
  // The matched calls of create_exclusive report the name as taken.
  void take_names(CallMatcher which = every_call());
  // The process ends at once (status kCrashStatus) when a matched call comes,
  // before it is carried out: a crash or power loss at that step. Only for a
  // child process the test forked.
  void crash(Op op, CallMatcher which = every_call());
  static constexpr int kCrashStatus = 86;

  // What policy_values answers for a hive (for every subkey); none (no key)
  // unless a test sets it.
  void set_policy_values(platform::RegistryHive hive,
                         std::optional<std::vector<platform::RegistryValue>> values);

  void set_wall_clock_ns(std::int64_t ns);
  void advance_monotonic(std::chrono::nanoseconds by);

  std::vector<Call> calls() const;
  std::vector<Call> calls_of(Op op) const;
  std::size_t count(Op op) const;

  std::optional<std::string> profile_dir() override;
  std::optional<std::string> env(const std::string& name) override;
  bool is_link(const std::string& path) override;
  std::optional<platform::Metadata> metadata(const std::string& path,
                                             platform::MetadataError* error) override;
  bool create_directories(const std::string& path) override;
  std::optional<std::string> read_file(const std::string& path, std::size_t limit) override;
  platform::CreatedFile create_exclusive(const std::string& path) override;
  std::unique_ptr<platform::OpenFile> open_or_create(const std::string& path) override;
  bool replace_file(const std::string& from, const std::string& to) override;
  bool remove_file(const std::string& path) override;
  platform::SwapOutcome swap_file(const std::string& from, const std::string& to,
                                  const std::optional<std::string>& displaced) override;
  std::optional<std::vector<std::string>> list_directory(const std::string& path) override;
  std::unique_ptr<platform::ChildProgram> start_program(
      const std::string& program, const std::vector<std::string>& arguments,
      const std::vector<std::string>& extra_environment) override;
  std::optional<std::vector<platform::RegistryValue>> policy_values(
      platform::RegistryHive hive, const std::string& subkey) override;
  std::int64_t wall_clock_ns() override;
  platform::MonotonicTime monotonic_now() override;
  // Really sleeps, and moves the fake monotonic clock by the same amount, so
  // loops that wait for a deadline still reach it.
  void sleep_for(std::chrono::milliseconds duration) override;

 private:
  class File;
  class Child;
  enum class Fault { None, Fail, FailAfter, NameTaken, Unsupported, Crash };
  struct Rule {
    Op op;
    CallMatcher which;
    Fault fault;
  };

  // Logs the call and tells which fault, if any, hits it.
  Fault enter(Op op, const std::string& path);
  std::unique_ptr<platform::OpenFile> wrap(std::unique_ptr<platform::OpenFile> file,
                                           const std::string& path);

  mutable std::mutex mutex_;
  std::optional<std::string> profile_;
  std::map<std::string, std::string> environment_;
  std::vector<Rule> rules_;
  std::vector<Call> calls_;
  std::map<platform::RegistryHive, std::optional<std::vector<platform::RegistryValue>>> policy_;
  std::int64_t wall_clock_ns_ = 1'700'000'000'000'000'000;
  platform::MonotonicTime monotonic_{};
};

}  // namespace tarvox::testing
