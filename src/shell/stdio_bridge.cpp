#include "shell/stdio_bridge.h"

#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>

#include "shell/bridge_protocol.h"
#include "shell/worker_pool.h"

namespace tarvox::shell {
namespace {

// The exit status once the replies can no longer be written.
constexpr int kOutputLostStatus = 1;

bool is_blank(const std::string& line) {
  return line.find_first_not_of(" \t\r") == std::string::npos;
}

// Replies come from the reading thread and from workers: one whole line at a
// time. Once a reply cannot be written nobody is listening any more: no later
// request is carried out, and the process ends as soon as no command is
// running, so a transaction is never cut in half and nothing waits for input
// that no one will answer.
class ReplyChannel {
 public:
  explicit ReplyChannel(std::ostream& out) : out_(out) {}

  // False once the output is gone: the request must not be carried out.
  bool begin_command() {
    std::lock_guard lock(mutex_);
    if (lost_) return false;
    ++running_;
    return true;
  }

  // Ends the command that `begin_command` let in.
  void answer(const std::string& line) {
    std::lock_guard lock(mutex_);
    if (!lost_) {
      out_ << line << '\n' << std::flush;
      lost_ = !out_;
    }
    --running_;
    if (lost_ && running_ == 0) std::_Exit(kOutputLostStatus);
  }

  bool lost() const {
    std::lock_guard lock(mutex_);
    return lost_;
  }

 private:
  mutable std::mutex mutex_;
  std::ostream& out_;
  int running_ = 0;
  bool lost_ = false;
};

// A reader that went away must show up as a failed write, not end the
// process by a signal in the middle of a command.
void ignore_broken_pipe_signal() {
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

}  // namespace

int run_stdio_bridge(app::AppState& state, const app::CommandTable& table, std::istream& in,
                     std::ostream& out) {
  ignore_broken_pipe_signal();
  // An input stream flushes the output it is tied to before every read
  // (std::cin flushes std::cout): on the reading thread, outside the reply
  // lock, into the buffer a worker may be writing a reply to, which tore reply
  // lines apart. Only the reply channel touches the output.
  std::ostream* const tied = in.tie(nullptr);
  ReplyChannel replies(out);
  const Answer answer = [&replies](std::string reply) { replies.answer(reply); };
  {
    WorkerPool workers(kBridgeWorkerThreads);
    std::string line;
    while (std::getline(in, line)) {
      if (is_blank(line)) continue;
      if (!replies.begin_command()) break;
      handle_request(state, table, workers, line, answer);
    }
  }
  in.tie(tied);
  return replies.lost() ? kOutputLostStatus : 0;
}

}  // namespace tarvox::shell
