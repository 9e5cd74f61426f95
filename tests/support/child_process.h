#pragma once
// A program a test starts as a separate process (a second instance holding the
// write lock, a process killed mid-way), with a pipe to its standard input and
// one from its standard output. Killed and reaped on destruction if still running.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tarvox::testing {

// TARVOX_TEST_HELPER_DIR + "/" + name: a program built from tests/helpers/.
std::string helper_program(const std::string& name);

class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
  // The same with exactly `environment` (NAME=value entries) instead of this process's.
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // One line of its output without the newline; none at the end of output, or
  // when no whole line has come within `limit`.
  std::optional<std::string> read_line(
      std::chrono::milliseconds limit = std::chrono::milliseconds::max());
  // Writes every byte to the child's standard input.
  void write(const std::string& bytes);
  // The child sees the end of its input.
  void close_stdin();
  // Nobody reads the child's output any more: its next write fails.
  void close_stdout();
  void kill(int signal);
  // Waits for the end of the process; the status as waitpid reports it.
  int wait();
  // The same, giving up (none) when the process still runs after `limit`.
  std::optional<int> wait_for(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;

  void start(const std::string& program, const std::vector<std::string>& arguments,
             char* const* environment);
};

}  // namespace tarvox::testing
