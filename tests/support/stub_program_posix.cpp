#include <filesystem>

#include "platform/paths.h"
#include "support/stub_program.h"
#include "support/temp_home.h"

namespace tarvox::testing {

namespace fs = std::filesystem;

std::string write_script(const std::string& path, const std::string& body) {
  write_file(path, "#!/bin/sh\n" + body + "\n");
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  return path;
}

std::string write_stub_program(const std::string& directory, const std::string& name,
                               const std::string& output, int exit_code) {
  const std::string output_file = platform::join(directory, name + ".output");
  write_file(output_file, output);
  return write_script(platform::join(directory, name),
                      "/bin/cat '" + output_file + "'\nexit " + std::to_string(exit_code));
}

}  // namespace tarvox::testing
