#include "shell/stdio_bridge.h"

#include <mutex>
#include <string>

#include "shell/bridge_protocol.h"
#include "shell/worker_pool.h"

namespace tarvox::shell {
namespace {

bool is_blank(const std::string& line) {
  return line.find_first_not_of(" \t\r") == std::string::npos;
}

// Replies come from the reading thread and from workers: one whole line at a time.
class LineWriter {
 public:
  explicit LineWriter(std::ostream& out) : out_(out) {}

  void write(const std::string& line) {
    std::lock_guard lock(mutex_);
    out_ << line << '\n' << std::flush;
  }

 private:
  std::mutex mutex_;
  std::ostream& out_;
};

}  // namespace

void run_stdio_bridge(app::AppState& state, const app::CommandTable& table, std::istream& in,
                      std::ostream& out) {
  LineWriter writer(out);
  const Answer answer = [&writer](std::string reply) { writer.write(reply); };
  WorkerPool workers(kBridgeWorkerThreads);
  std::string line;
  while (std::getline(in, line)) {
    if (is_blank(line)) continue;
    handle_request(state, table, workers, line, answer);
  }
}

}  // namespace tarvox::shell
