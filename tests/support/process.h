#pragma once
// Runs a program as a child process with a given environment and standard
// input, collecting what it prints.

#include <string>
#include <vector>

namespace tarvox::testing {

struct ProcessOutput {
  int exit_code = -1;  // -1 when the child did not exit normally
  std::string out;
  std::string err;
};

ProcessOutput run_process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          const std::string& input);

}  // namespace tarvox::testing
