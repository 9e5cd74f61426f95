#include "shell/cli/cli.h"

#include <iostream>

#include "shell/cli/command_line.h"
#include "shell/cli/exit_codes.h"
#include "shell/cli/interrupt.h"
#include "shell/cli/session.h"
#include "shell/cli/subcommands.h"

namespace tarvox::shell::cli {
namespace {

int dispatch(Session& session, const ParsedCommand& command) {
  switch (command.subcommand) {
    case Subcommand::Status:
      return run_status(session, command);
    case Subcommand::Models:
      return run_models(session, command);
    case Subcommand::Import:
      return run_import(session, command);
    case Subcommand::Restore:
      return run_restore(session, command);
    case Subcommand::Test:
      return run_test(session, command);
    case Subcommand::Points:
      break;
  }
  return run_points(session, command);
}

}  // namespace

int run_cli(int argc, const char* const* argv) {
  const CommandLine line = parse_command_line(argc, argv);
  if (!line.command) {
    if (!line.help.empty()) {
      std::cout << line.help;
      return kExitOk;
    }
    std::cerr << line.usage_error;
    return kExitUsage;
  }
  install_interrupt_handlers();
  Session session;
  return dispatch(session, *line.command);
}

}  // namespace tarvox::shell::cli
