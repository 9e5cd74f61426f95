#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace tarvox::testing {
namespace {

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

struct Pipe {
  int read_end = -1;
  int write_end = -1;
};

Pipe make_pipe() {
  int ends[2];
  // Close-on-exec everywhere: only the ends duplicated onto 0 and 1 reach the child.
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  return {ends[0], ends[1]};
}

}  // namespace

std::string helper_program(const std::string& name) {
  return std::string(TARVOX_TEST_HELPER_DIR) + "/" + name;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
  start(program, arguments, environ);
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment) {
  std::vector<char*> entries;
  for (const std::string& entry : environment) entries.push_back(const_cast<char*>(entry.c_str()));
  entries.push_back(nullptr);
  start(program, arguments, entries.data());
}

void ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                         char* const* environment) {
  Pipe input = make_pipe();
  Pipe output = make_pipe();
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, input.read_end, STDIN_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, output.write_end, STDOUT_FILENO);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const int rc = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environment);
  ::posix_spawn_file_actions_destroy(&actions);

  close_fd(input.read_end);
  close_fd(output.write_end);
  stdin_fd_ = input.write_end;
  stdout_fd_ = output.read_end;
  if (rc != 0) {
    pid_ = -1;
    close_stdin();
    close_fd(stdout_fd_);
    throw std::runtime_error("cannot start " + program);
  }
}

ChildProcess::~ChildProcess() {
  close_stdin();
  close_fd(stdout_fd_);
  if (pid_ > 0) {
    kill(SIGKILL);
    wait();
  }
}

std::optional<std::string> ChildProcess::read_line() {
  std::string line;
  char byte = 0;
  for (;;) {
    const ssize_t got = ::read(stdout_fd_, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return line.empty() ? std::nullopt : std::optional<std::string>(line);
    if (byte == '\n') return line;
    line += byte;
  }
}

void ChildProcess::write(const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t put = ::write(stdin_fd_, bytes.data() + written, bytes.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw std::runtime_error("cannot write to the child");
    written += static_cast<std::size_t>(put);
  }
}

void ChildProcess::close_stdin() { close_fd(stdin_fd_); }

void ChildProcess::kill(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

int ChildProcess::wait() {
  if (pid_ > 0) {
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  return status_;
}

}  // namespace tarvox::testing
