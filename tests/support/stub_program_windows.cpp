#include "platform/paths.h"
#include "support/stub_program.h"
#include "support/temp_home.h"

namespace tarvox::testing {

// `type` copies the output file's bytes unchanged; the script's own lines are
// not echoed.
std::string write_stub_program(const std::string& directory, const std::string& name,
                               const std::string& output, int exit_code) {
  const std::string output_file = platform::join(directory, name + ".output");
  write_file(output_file, output);
  const std::string script = platform::join(directory, name + ".cmd");
  write_file(script, "@type \"" + output_file + "\"\r\n@exit /b " + std::to_string(exit_code) +
                         "\r\n");
  return script;
}

}  // namespace tarvox::testing
