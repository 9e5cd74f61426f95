// Starting a client program and watching it: posix_spawn with the null device
// on standard input and error, a pipe on standard output, and nothing else of
// ours inherited.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/platform.h"
#include "platform/posix/descriptor.h"

extern char** environ;

namespace tarvox::platform {
namespace {

constexpr const char* kNullDevice = "/dev/null";

struct Pipe {
  Descriptor read_end;
  Descriptor write_end;
};

std::optional<Pipe> make_pipe() {
  std::array<int, 2> fds{-1, -1};
  if (::pipe2(fds.data(), O_CLOEXEC) != 0) return std::nullopt;
  Pipe pipe{Descriptor(fds[0]), Descriptor(fds[1])};
  // Only our end: after the program has exited, a read that would wait means a
  // process it left behind still holds the pipe, and its output is complete.
  const int flags = ::fcntl(pipe.read_end.get(), F_GETFL);
  if (flags < 0 || ::fcntl(pipe.read_end.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
    return std::nullopt;
  }
  return pipe;
}

std::string_view variable_name(std::string_view entry) {
  return entry.substr(0, entry.find('='));
}

bool overridden(std::string_view inherited, const std::vector<std::string>& extra) {
  for (const std::string& entry : extra) {
    if (variable_name(entry) == variable_name(inherited)) return true;
  }
  return false;
}

std::vector<std::string> child_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (!overridden(*entry, extra)) entries.emplace_back(*entry);
  }
  entries.insert(entries.end(), extra.begin(), extra.end());
  return entries;
}

std::vector<char*> c_strings(std::vector<std::string>& items) {
  std::vector<char*> pointers;
  pointers.reserve(items.size() + 1);
  for (std::string& item : items) pointers.push_back(item.data());
  pointers.push_back(nullptr);
  return pointers;
}

class FileActions {
 public:
  FileActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
  ~FileActions() {
    if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
  }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;

  // Null device in and out of band, the pipe as standard output, and every
  // other descriptor closed, including any a library opened without CLOEXEC.
  bool wire(int output_fd) {
    return ok_ &&
           ::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, kNullDevice, O_RDONLY, 0) ==
               0 &&
           ::posix_spawn_file_actions_adddup2(&actions_, output_fd, STDOUT_FILENO) == 0 &&
           ::posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, kNullDevice, O_WRONLY,
                                              0) == 0 &&
           ::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1) == 0;
  }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { ok_ = ::posix_spawnattr_init(&attributes_) == 0; }
  ~SpawnAttributes() {
    if (ok_) ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  // A group of its own, so a kill also ends what it started; default signal
  // handling and an empty mask, whatever this thread blocks or ignores.
  bool configure() {
    sigset_t all;
    sigset_t none;
    ::sigfillset(&all);
    ::sigemptyset(&none);
    const short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    return ok_ && ::posix_spawnattr_setpgroup(&attributes_, 0) == 0 &&
           ::posix_spawnattr_setsigdefault(&attributes_, &all) == 0 &&
           ::posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
           ::posix_spawnattr_setflags(&attributes_, flags) == 0;
  }
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_{};
  bool ok_ = false;
};

// A program ended by a signal has no exit code of its own.
int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

class PosixChild : public ChildProgram {
 public:
  PosixChild(pid_t pid, Descriptor output) : pid_(pid), output_(std::move(output)) {}
  ~PosixChild() override {
    if (!reaped_) kill_and_reap();
  }
  PosixChild(const PosixChild&) = delete;
  PosixChild& operator=(const PosixChild&) = delete;

  Poll poll() override {
    if (reaped_) return finished_;
    int status = 0;
    pid_t result = -1;
    do {
      result = ::waitpid(pid_, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == 0) return {State::Running, -1};
    if (result != pid_) return {State::Unknown, -1};
    reaped_ = true;
    finished_ = {State::Exited, exit_code_of(status)};
    return finished_;
  }

  void kill_and_reap() override {
    if (reaped_) return;
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int status = 0;
    pid_t result = -1;
    do {
      result = ::waitpid(pid_, &status, 0);
    } while (result < 0 && errno == EINTR);
    // Killed, or already reaped by someone else: no exit code of its own.
    reaped_ = true;
    finished_ = {State::Exited, result == pid_ ? exit_code_of(status) : -1};
  }

  std::optional<std::string> read_output(std::size_t limit) override {
    std::string output;
    std::array<char, 4096> chunk{};
    for (;;) {
      const std::size_t wanted = std::min(chunk.size(), limit + 1 - output.size());
      const ssize_t got = ::read(output_.get(), chunk.data(), wanted);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno == EAGAIN) return output;
      if (got < 0) return std::nullopt;
      if (got == 0) return output;
      output.append(chunk.data(), static_cast<std::size_t>(got));
      if (output.size() > limit) return std::nullopt;
    }
  }

 private:
  pid_t pid_;
  Descriptor output_;
  bool reaped_ = false;
  Poll finished_;
};

}  // namespace

std::unique_ptr<ChildProgram> SystemPlatform::start_program(
    const std::string& program, const std::vector<std::string>& arguments,
    const std::vector<std::string>& extra_environment) {
  auto pipe = make_pipe();
  FileActions actions;
  SpawnAttributes attributes;
  if (!pipe || !actions.wire(pipe->write_end.get()) || !attributes.configure()) return nullptr;

  std::vector<std::string> argv_items{program};
  argv_items.insert(argv_items.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env_items = child_environment(extra_environment);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(),
                                    c_strings(argv_items).data(), c_strings(env_items).data());
  // Our copy of the write end must go, or the reader never sees the end.
  pipe->write_end.reset();
  if (spawned != 0) return nullptr;
  return std::make_unique<PosixChild>(pid, std::move(pipe->read_end));
}

}  // namespace tarvox::platform
