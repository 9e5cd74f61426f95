#pragma once
// Stand-ins for the client programs: small scripts that print a given text.

#include <string>

namespace tarvox::testing {

// A program `directory`/`name` that prints `output` byte for byte and exits
// with `exit_code`: a /bin/sh script on POSIX, `name`.cmd on Windows (run
// through cmd.exe). Returns the path of the file that runs.
std::string write_stub_program(const std::string& directory, const std::string& name,
                               const std::string& output, int exit_code = 0);

#ifndef _WIN32
// Writes `path` as an executable /bin/sh script with `body` after the "#!"
// line; returns the path.
std::string write_script(const std::string& path, const std::string& body);
#endif

}  // namespace tarvox::testing
