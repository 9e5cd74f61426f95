#pragma once
// Stand-ins for the client programs: small executable shell scripts.

#include <string>

namespace tarvox::testing {

// Writes `path` as an executable /bin/sh script with `body` after the "#!"
// line; returns the path.
std::string write_script(const std::string& path, const std::string& body);

// A program `directory`/`name` that prints `output` byte for byte and exits
// with `exit_code`.
std::string write_stub_program(const std::string& directory, const std::string& name,
                               const std::string& output, int exit_code = 0);

}  // namespace tarvox::testing
