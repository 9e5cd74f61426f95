#pragma once
// The operating-system services the core needs, behind one narrow interface,
// with one implementation per target (SystemPlatform). Tests derive from
// SystemPlatform and override single operations to inject failures or to move
// the clocks.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvox::platform {

struct Metadata {
  std::uint64_t size = 0;
  bool is_directory = false;
  // Last write time in whole seconds since 1970-01-01 UTC; none before 1970.
  std::optional<std::int64_t> modified_seconds;
};

enum class MetadataError {
  NotFound,  // the file or one of its parents does not exist
  Other,     // access denied and every other failure
};

// An open file owned by the core: closing happens in the destructor.
class OpenFile {
 public:
  virtual ~OpenFile() = default;
  // Writes every byte at the current position.
  virtual bool write_all(std::string_view bytes) = 0;
  // The platform's full flush: the data is on the disk when this returns true.
  virtual bool flush() = 0;
  // An exclusive lock over the whole byte range, failing at once when any other
  // open file (of this or another process) holds a lock on it.
  virtual bool try_lock_exclusive() = 0;
};

enum class CreateOutcome { Created, NameTaken, Failed };

struct CreatedFile {
  CreateOutcome outcome = CreateOutcome::Failed;
  std::unique_ptr<OpenFile> file;  // set only when Created
};

// How a guarded replacement (Platform::swap_file) went. Apart from Swapped,
// nothing has changed, except that Failed also stands for a swap that was
// carried out but could not be made durable (then `from` is gone).
enum class SwapOutcome {
  Swapped,
  Occupied,     // `to` exists, where none was expected
  Missing,      // `to` is gone, where a file was expected
  Unsupported,  // the file system cannot do it; replace_file still can
  Failed,
};

using MonotonicTime = std::chrono::steady_clock::time_point;

// A program started by the core; killed and reaped on destruction if it still runs.
class ChildProgram {
 public:
  enum class State { Running, Exited, Unknown };
  struct Poll {
    State state = State::Unknown;
    int exit_code = -1;  // set when Exited
  };

  virtual ~ChildProgram() = default;
  // Asks without waiting whether the program has ended.
  virtual Poll poll() = 0;
  // Ends the program and waits until it is gone.
  virtual void kill_and_reap() = 0;
  // Its standard output to the end; none when more than `limit` bytes
  // arrive or reading fails. Called once it has exited: what a process it left
  // behind writes later is not waited for.
  virtual std::optional<std::string> read_output(std::size_t limit) = 0;
};

enum class RegistryHive { LocalMachine, CurrentUser };
enum class RegistryValueType { String, ExpandString, Dword, Other };

struct RegistryValue {
  std::string name;
  RegistryValueType type = RegistryValueType::Other;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- the user and the environment
  // The user's profile folder (absolute), or none when it cannot be found.
  virtual std::optional<std::string> profile_dir() = 0;
  // An environment variable's raw bytes; none when unset.
  virtual std::optional<std::string> env(const std::string& name) = 0;
  // Where per-user application data lives by default when no override is set:
  // the local (LOCALAPPDATA) and the roaming (APPDATA) base.
  virtual std::string default_local_base(const std::string& home) = 0;
  virtual std::string default_roaming_base(const std::string& home) = 0;

  // --- files
  // Whether the path itself (not followed) is a link that names another path.
  // Any failure to read its attributes counts as "not a link".
  virtual bool is_link(const std::string& path) = 0;
  // Metadata of the path, following links. `error` (may be null) says why none.
  virtual std::optional<Metadata> metadata(const std::string& path, MetadataError* error) = 0;
  // Creates the directory and its missing parents (private to the user), durably.
  virtual bool create_directories(const std::string& path) = 0;
  // The file's bytes up to `limit` + 1 (so a caller can tell that it is longer
  // than `limit`), or none when it cannot be read: no access, or anything but a
  // regular file (a directory, a named pipe, a device), which is refused
  // without ever blocking on it.
  virtual std::optional<std::string> read_file(const std::string& path, std::size_t limit) = 0;
  // Creates a new private file for reading and writing; NameTaken when a file
  // of that name already exists.
  virtual CreatedFile create_exclusive(const std::string& path) = 0;
  // Opens (creating when missing, never truncating) a file for reading and writing.
  virtual std::unique_ptr<OpenFile> open_or_create(const std::string& path) = 0;
  // Moves `from` onto `to` in one step, replacing `to`, and makes the rename
  // durable (false when that fails). Fails, changing nothing, when `to` is a
  // file the user made read-only. Durable: the name change survives a power cut.
  virtual bool replace_file(const std::string& from, const std::string& to) = 0;
  virtual bool remove_file(const std::string& path) = 0;  // durably, like a rename
  // Moves `from` onto `to` like replace_file, but only onto what the caller
  // expects there, so that another program's file is never silently lost.
  // With `displaced`: `to` must exist, and the file it named at that very
  // moment is kept under `displaced` (a free name in the same directory), for
  // the caller to compare and then remove or put back. Without: `to` must not
  // exist. Durable like replace_file; a read-only `to` fails the same way.
  virtual SwapOutcome swap_file(const std::string& from, const std::string& to,
                                const std::optional<std::string>& displaced) = 0;

  // --- directories and programs
  // The names of a directory's entries in the order the system lists them;
  // entries that cannot be read are left out. None when it cannot be listed.
  virtual std::optional<std::vector<std::string>> list_directory(const std::string& path) = 0;
  // Where the client programs are looked for, in order: the PATH entries (split
  // the platform's way, non-absolute ones dropped), then the usual per-user
  // install folders under `home`.
  virtual std::vector<std::string> program_search_dirs(const std::string& home) = 0;
  // The file in `directory` that runs as the program `name`, if there is one.
  virtual std::optional<std::string> find_program(const std::string& directory,
                                                  const std::string& name) = 0;
  // Starts `program` with `arguments`, its environment this process's plus
  // `extra_environment` (NAME=value), no console, standard input and error on
  // the null device, standard output on a pipe. None when it cannot start.
  virtual std::unique_ptr<ChildProgram> start_program(
      const std::string& program, const std::vector<std::string>& arguments,
      const std::vector<std::string>& extra_environment) = 0;

  // --- organisation policy
  // The values of HKLM/HKCU `subkey` (64-bit view); none when the key cannot be
  // opened. Values that cannot be read are left out. Systems without a
  // registry have no policy key.
  virtual std::optional<std::vector<RegistryValue>> policy_values(RegistryHive hive,
                                                                  const std::string& subkey) = 0;

  // --- clocks
  // Nanoseconds since 1970-01-01 UTC (negative before it).
  virtual std::int64_t wall_clock_ns() = 0;
  virtual MonotonicTime monotonic_now() = 0;
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;

  // --- randomness for names that must not collide (not for secrets)
  virtual std::uint32_t random_below(std::uint32_t bound) = 0;
};

// The implementation for the machine the program runs on: platform/posix/ in
// the Linux build, platform/windows/ in the Windows build, one file per
// concern on each side under the same name. On Windows, strings cross this
// interface as UTF-8 (WTF-8 where Windows holds UTF-16 that is not valid
// Unicode), and become UTF-16 only at the Windows API.
class SystemPlatform : public Platform {
 public:
  std::optional<std::string> profile_dir() override;
  std::optional<std::string> env(const std::string& name) override;
  std::string default_local_base(const std::string& home) override;
  std::string default_roaming_base(const std::string& home) override;
  bool is_link(const std::string& path) override;
  std::optional<Metadata> metadata(const std::string& path, MetadataError* error) override;
  bool create_directories(const std::string& path) override;
  std::optional<std::string> read_file(const std::string& path, std::size_t limit) override;
  CreatedFile create_exclusive(const std::string& path) override;
  std::unique_ptr<OpenFile> open_or_create(const std::string& path) override;
  bool replace_file(const std::string& from, const std::string& to) override;
  bool remove_file(const std::string& path) override;
  SwapOutcome swap_file(const std::string& from, const std::string& to,
                        const std::optional<std::string>& displaced) override;
  std::optional<std::vector<std::string>> list_directory(const std::string& path) override;
  std::vector<std::string> program_search_dirs(const std::string& home) override;
  std::optional<std::string> find_program(const std::string& directory,
                                          const std::string& name) override;
  std::unique_ptr<ChildProgram> start_program(
      const std::string& program, const std::vector<std::string>& arguments,
      const std::vector<std::string>& extra_environment) override;
  std::optional<std::vector<RegistryValue>> policy_values(RegistryHive hive,
                                                          const std::string& subkey) override;
  std::int64_t wall_clock_ns() override;
  MonotonicTime monotonic_now() override;
  void sleep_for(std::chrono::milliseconds duration) override;
  std::uint32_t random_below(std::uint32_t bound) override;
};

}  // namespace tarvox::platform
