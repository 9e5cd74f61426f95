#pragma once
// One command line of the terminal interface, parsed and checked for form:
// which subcommand, and its options. What the values mean is the core's to
// decide; the API key itself is never among them.

#include <optional>
#include <string>
#include <vector>

#include "storage/client.h"

namespace tarvox::shell::cli {

enum class Subcommand { Status, Models, Import, Restore, Points, Test };

// Where the key comes from, besides the environment and the prompt.
struct KeySource {
  std::optional<std::string> file;  // --key-file: its first line
  bool from_stdin = false;          // --key-stdin: the first line of standard input
};

struct ParsedCommand {
  Subcommand subcommand = Subcommand::Status;
  Client client = Client::Claude;
  std::string station;  // as given; the core checks and normalises it
  KeySource key;
  std::vector<std::string> models;
  std::string default_model;
  std::optional<std::string> test_model;  // test --model: the pre-import form
  bool dry_run = false;
  bool yes = false;
  bool overwrite_modified = false;
  bool json = false;
};

}  // namespace tarvox::shell::cli
