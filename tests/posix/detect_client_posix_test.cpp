// Client detection by POSIX rules: the search path split at ':' with the
// per-user folder after it, programs that are executable regular files named
// exactly for the client (links followed), and a probe killed with its process.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>

#include "detect/version_probe.h"
#include "support/client_machine.h"
#include "support/stub_program.h"

namespace tarvox {
namespace {

namespace fs = std::filesystem;

using Machine = testing::ClientMachine;

TEST(DetectClient, SearchPathSkipsRelativeAndEmptyEntriesThenAddsLocalBin) {
  Machine machine;
  const std::string home = machine.home.path();
  machine.os.set_env("PATH", ":rel/bin:" + home + "/a::./b:" + home + "/b:");
  EXPECT_EQ(machine.os.program_search_dirs(home),
            (std::vector<std::string>{home + "/a", home + "/b", home + "/.local/bin"}));

  testing::FaultPlatform no_path{home};
  EXPECT_EQ(no_path.program_search_dirs(home), std::vector<std::string>{home + "/.local/bin"});
}

TEST(DetectClient, TheFirstExecutableRegularFileNamedClaudeIsRun) {
  struct Case {
    std::string name;
    std::function<void(const testing::TempHome&)> arrange;
    std::optional<std::string> runs;  // relative to the home
  };
  const auto stub = [](const std::string& relative) {
    return [relative](const testing::TempHome& home) {
      const fs::path path = home.at(relative);
      testing::write_stub_program(path.parent_path().string(), path.filename().string(), "1.2.3");
    };
  };
  const auto both = [](auto first, auto second) {
    return [first, second](const testing::TempHome& home) {
      first(home);
      second(home);
    };
  };
  const std::vector<Case> cases = {
      {"nothing anywhere", [](const testing::TempHome&) {}, std::nullopt},
      {"earlier PATH entry wins", both(stub("a/claude"), stub("b/claude")), "a/claude"},
      {"a directory is not taken",
       both([](const testing::TempHome& home) { fs::create_directories(home.at("a/claude")); },
            stub("b/claude")),
       "b/claude"},
      {"a file without execute bit is not taken",
       both([](const testing::TempHome& home) { testing::write_file(home.at("a/claude"), "x"); },
            stub("b/claude")),
       "b/claude"},
      {"a differently named file is not taken",
       both(stub("a/claude.exe"), stub("b/Claude")), std::nullopt},
      {"a link to a program is taken",
       both(stub("b/real"),
            [](const testing::TempHome& home) {
              fs::create_symlink(home.at("b/real"), home.at("a/claude"));
            }),
       "a/claude"},
      {"local bin after PATH", both(stub(".local/bin/claude"), stub("b/claude")), "b/claude"},
      {"local bin alone", stub(".local/bin/claude"), ".local/bin/claude"},
  };
  for (const auto& c : cases) {
    Machine machine;
    c.arrange(machine.home);
    const Compatibility found = machine.detect(Client::Claude);
    EXPECT_EQ(found.installed, c.runs.has_value()) << c.name;
    const auto expected = c.runs ? std::vector<std::string>{machine.home.at(*c.runs)}
                                 : std::vector<std::string>{};
    EXPECT_EQ(machine.started(), expected) << c.name;
  }
}

TEST(DetectClient, AProgramThatSleepsIsKilledAndCountsAsInstalledWithoutVersion) {
  Machine machine;
  testing::write_script(machine.home.at("a/claude"),
                        "echo $$ > '" + machine.home.at("pid") + "'\n/bin/sleep 10\necho 2.0.0");
  const auto started = std::chrono::steady_clock::now();
  const Compatibility found = machine.detect(Client::Claude);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
  EXPECT_TRUE(found.installed);
  EXPECT_EQ(found.version, std::nullopt);
  // The limit is measured on the platform's clock, polled in 20 ms steps.
  const auto waited = machine.os.monotonic_now() - platform::MonotonicTime{};
  EXPECT_GE(waited, kVersionProbeLimit);
  EXPECT_LT(waited, kVersionProbeLimit + 2 * kVersionPollInterval);
  pid_t pid = 0;
  std::istringstream(testing::read_file(machine.home.at("pid")).value_or("")) >> pid;
  ASSERT_GT(pid, 0);
  EXPECT_EQ(::kill(pid, 0), -1) << "the program was not reaped";
}

}  // namespace
}  // namespace tarvox
