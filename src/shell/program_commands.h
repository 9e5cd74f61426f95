#pragma once
// What every program of the product answers the same way, whatever it opens
// otherwise: the terminal interface's subcommands, the headless bridge, the
// version and the usage.

#include <optional>
#include <string_view>

namespace tarvox::shell {

// The lines on the subcommands that follow every program's own usage lines.
extern const std::string_view kSubcommandUsage;

// The exit status of the command in `argv`, or none when it asks for
// something else (the window, or an option of one program only). `usage` is
// the program's own text, printed for --help and for a command line no
// program can run.
std::optional<int> run_program_command(int argc, const char* const* argv, std::string_view usage);

// A command line the program cannot run: the usage on standard error, status 2.
int usage_error(std::string_view usage);

}  // namespace tarvox::shell
