#pragma once
// The terminal interface's command line (CLI11): five subcommands, their
// options, their help texts, and usage errors worded for people.

#include <optional>
#include <string>
#include <string_view>

#include "shell/cli/parsed_command.h"

namespace tarvox::shell::cli {

// Either a command to run, or a text to print: help (standard output, exit 0)
// or a usage error (standard error, exit 2). No text ever repeats a value
// from the command line other than option names and client ids.
struct CommandLine {
  std::optional<ParsedCommand> command;
  std::string help;
  std::string usage_error;
};

CommandLine parse_command_line(int argc, const char* const* argv);

}  // namespace tarvox::shell::cli
