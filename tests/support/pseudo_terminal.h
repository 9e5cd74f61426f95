#pragma once
// A program run on a pseudo-terminal, the way a person runs it: standard
// input, output and error are all the terminal. The test types and reads what
// the person would see.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace tarvox::testing {

class TerminalSession {
 public:
  // argv[0] is the program's path; `environment` is its whole environment.
  TerminalSession(const std::vector<std::string>& argv,
                  const std::vector<std::string>& environment);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Reads until `text` has appeared on the screen since the last wait; false
  // when the program ended or `limit` passed first.
  bool wait_for(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(30));
  // Keys typed on the terminal ("\r" is Enter).
  void type(const std::string& keys);
  // Reads the screen until the program ends; its status as waitpid reports it.
  int finish();

  // Everything the terminal showed so far (echoed input included).
  const std::string& screen() const { return screen_; }

 private:
  // Appends what arrives within `timeout`; false at the program's end.
  bool read_some(std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int master_ = -1;
  std::string screen_;
  std::size_t seen_ = 0;  // where the next wait_for starts looking
};

}  // namespace tarvox::testing
