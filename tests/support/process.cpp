#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <stdexcept>

namespace tarvox::testing {
namespace {

struct Pipe {
  std::array<int, 2> fds{-1, -1};
  Pipe() {
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  }
  int read_end() const { return fds[0]; }
  int write_end() const { return fds[1]; }
};

std::vector<char*> c_strings(const std::vector<std::string>& items) {
  std::vector<char*> pointers;
  for (const std::string& item : items) pointers.push_back(const_cast<char*>(item.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Feeds the input and drains both outputs together so no pipe fills up.
void exchange(int in_fd, int out_fd, int err_fd, const std::string& input, ProcessOutput& result) {
  std::size_t written = 0;
  if (input.empty()) ::close(in_fd), in_fd = -1;
  std::array<char, 65536> buffer{};
  while (out_fd >= 0 || err_fd >= 0) {
    std::array<pollfd, 3> polls{pollfd{out_fd, POLLIN, 0}, pollfd{err_fd, POLLIN, 0},
                                pollfd{in_fd, POLLOUT, 0}};
    ::poll(polls.data(), polls.size(), -1);
    for (int i = 0; i < 2; ++i) {
      if (polls[i].fd < 0 || polls[i].revents == 0) continue;
      const ssize_t n = ::read(polls[i].fd, buffer.data(), buffer.size());
      std::string& sink = i == 0 ? result.out : result.err;
      if (n > 0) {
        sink.append(buffer.data(), static_cast<std::size_t>(n));
      } else {
        ::close(polls[i].fd);
        (i == 0 ? out_fd : err_fd) = -1;
      }
    }
    if (in_fd >= 0 && polls[2].revents != 0) {
      const ssize_t n = ::write(in_fd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n <= 0 || written == input.size()) ::close(in_fd), in_fd = -1;
    }
  }
  if (in_fd >= 0) ::close(in_fd);
}

}  // namespace

ProcessOutput run_process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          const std::string& input) {
  // A child that exits before reading all its input must not kill the test.
  std::signal(SIGPIPE, SIG_IGN);
  Pipe in, out, err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read_end(), 0);
  posix_spawn_file_actions_adddup2(&actions, out.write_end(), 1);
  posix_spawn_file_actions_adddup2(&actions, err.write_end(), 2);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv.at(0).c_str(), &actions, nullptr,
                                    c_strings(argv).data(), c_strings(env).data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in.read_end());
  ::close(out.write_end());
  ::close(err.write_end());
  if (spawned != 0) throw std::runtime_error("cannot start " + argv.at(0));

  ProcessOutput result;
  exchange(in.write_end(), out.read_end(), err.read_end(), input, result);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace tarvox::testing
