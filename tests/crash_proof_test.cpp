// Every write-side step of an import and of a restore, for every client, made
// to fail or to end the process right there. After each one, every client file
// must be byte for byte as before or as fully imported, a reported error must
// leave no temporary file, and a restore from that state must bring the
// original files back.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "adapters/codex_catalog.h"
#include "import/run_import.h"
#include "restore/restore_client.h"
#include "restore/restore_preview.h"
#include "support/fault_platform.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

namespace fs = std::filesystem;
using testing::FaultPlatform;
using testing::Op;

constexpr const char* kKey = "sk-test-crash-proof-5c0e";

// Relative path → bytes of every file under the home outside the program's own
// folder, the home's own path written as "{HOME}" so that homes compare. The
// texts hold the key: compared, never printed.
using Snapshot = std::map<std::string, std::string>;

const std::vector<Op> kWriteSteps = {Op::CreateDirectories, Op::OpenOrCreate, Op::TryLock,
                                     Op::CreateExclusive,   Op::WriteAll,     Op::Flush,
                                     Op::ReplaceFile,       Op::RemoveFile};

bool is_temporary_name(const std::string& name) {
  return name.size() == 10 && name.starts_with(".tmp");
}

Snapshot client_files(const testing::TempHome& home, const ConfigLocations& locations) {
  Snapshot files;
  for (auto it = fs::recursive_directory_iterator(home.path());
       it != fs::recursive_directory_iterator(); ++it) {
    if (it->path() == locations.app_dir) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || is_temporary_name(it->path().filename().string())) continue;
    std::string bytes = testing::read_file(it->path().string()).value();
    for (auto at = bytes.find(home.path()); at != std::string::npos;
         at = bytes.find(home.path(), at)) {
      bytes.replace(at, home.path().size(), "{HOME}");
    }
    files[fs::relative(it->path(), home.path()).string()] = std::move(bytes);
  }
  return files;
}

std::vector<std::string> temporary_files(const testing::TempHome& home) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(home.path())) {
    if (is_temporary_name(entry.path().filename().string())) found.push_back(entry.path().string());
  }
  return found;
}

// The paths whose bytes are neither as in `first` nor as in `second` (an
// absent file counts as a state of its own). Only names, never contents.
std::vector<std::string> in_neither(const Snapshot& now, const Snapshot& first,
                                    const Snapshot& second) {
  std::set<std::string> paths;
  for (const Snapshot* snapshot : {&now, &first, &second}) {
    for (const auto& [path, bytes] : *snapshot) paths.insert(path);
  }
  const auto state = [](const Snapshot& snapshot, const std::string& path) {
    const auto found = snapshot.find(path);
    return found == snapshot.end() ? std::optional<std::string>() : found->second;
  };
  std::vector<std::string> wrong;
  for (const std::string& path : paths) {
    const auto current = state(now, path);
    if (current != state(first, path) && current != state(second, path)) wrong.push_back(path);
  }
  return wrong;
}

std::vector<std::string> differing(const Snapshot& now, const Snapshot& expected) {
  return in_neither(now, expected, expected);
}

struct Scenario {
  const char* name;
  Client client;
  std::map<std::string, std::string> seed;  // relative path → text the user had
};

ImportPlan plan_for(Client client) {
  ImportPlan plan;
  plan.api_key = kKey;
  plan.base_url = "https://relay.example";
  plan.selected_models = {"claude-sonnet-4-5", "claude-opus-4-1"};
  plan.default_model = "claude-sonnet-4-5";
  plan.client = client;
  if (client == Client::Codex || client == Client::CodexDesktop) {
    plan.catalog = build_codex_catalog(plan.selected_models, json::Value::object()).value();
  }
  return plan;
}

// One home of the scenario: the user's files, nothing of the program's yet.
struct World {
  explicit World(const Scenario& scenario) {
    for (const auto& [path, text] : scenario.seed) testing::write_file(home.at(path), text);
  }
  Snapshot files() const { return client_files(home, locations); }

  testing::TempHome home;
  ConfigLocations locations = home.locations();
};

Status import_into(FaultPlatform& os, const World& world, Client client) {
  auto imported = run_import(os, world.locations, plan_for(client));
  if (!imported) return fail(std::move(imported.error()));
  return {};
}

Status restore_in(FaultPlatform& os, const World& world, Client client) {
  auto preview = restore::preview_restore(os, world.locations, client);
  if (!preview) return fail(std::move(preview.error()));
  auto restored = restore::restore_client(os, world.locations, client, preview->review_id, true);
  if (!restored) return fail(std::move(restored.error()));
  return {};
}

using Operation = std::function<Status(FaultPlatform& os, const World& world)>;

// How often each write-side step happens in an undisturbed run.
std::map<Op, std::size_t> step_counts(const Scenario& scenario, const Operation& prepare,
                                      const Operation& operation) {
  World world(scenario);
  FaultPlatform os;
  EXPECT_TRUE(prepare(os, world));
  FaultPlatform counting;
  const auto done = operation(counting, world);
  EXPECT_TRUE(done) << scenario.name << ": " << done.error();
  std::map<Op, std::size_t> counts;
  for (Op op : kWriteSteps) counts[op] = counting.count(op);
  return counts;
}

class CrashProof : public ::testing::TestWithParam<Scenario> {
 protected:
  // Runs `operation` once per write-side step, that step failing; `prepare`
  // brings a fresh home to the state the operation starts from. The files
  // must then be as before or as after the operation.
  void fail_each_step(const Operation& prepare, const Operation& operation) {
    each_step(prepare, operation, [&](World& world, Op op, int n) {
      FaultPlatform os;
      os.fail(op, testing::nth_call(n));
      const bool reported_error = !operation(os, world);
      if (reported_error) {
        EXPECT_EQ(temporary_files(world.home), std::vector<std::string>{});
      }
    });
  }

  // The same, the process ending at each step instead (in a forked child);
  // a temporary file may then remain, as after any crash.
  void crash_at_each_step(const Operation& prepare, const Operation& operation) {
    each_step(prepare, operation, [&](World& world, Op op, int n) {
      ASSERT_EQ(run_crashing(world, op, n, operation), FaultPlatform::kCrashStatus);
    });
  }

 private:
  using Disturbance = std::function<void(World& world, Op op, int n)>;

  // For every write-side step of an undisturbed run: a fresh prepared home,
  // `disturb` running the operation with that step hit, then the checks.
  void each_step(const Operation& prepare, const Operation& operation, const Disturbance& disturb) {
    const auto [before, after] = both_ends(prepare, operation);
    for (const auto& [op, count] : step_counts(GetParam(), prepare, operation)) {
      for (std::size_t n = 1; n <= count; ++n) {
        SCOPED_TRACE("step " + std::to_string(static_cast<int>(op)) + " #" + std::to_string(n));
        World world(GetParam());
        FaultPlatform preparing;
        ASSERT_TRUE(prepare(preparing, world));
        disturb(world, op, static_cast<int>(n));
        EXPECT_EQ(in_neither(world.files(), before, after), std::vector<std::string>{});
        expect_original_after_restore(world);
      }
    }
  }

  // The client files before `prepare` and after `operation`.
  std::pair<Snapshot, Snapshot> both_ends(const Operation& prepare, const Operation& operation) {
    World world(GetParam());
    const Snapshot original = world.files();
    FaultPlatform os;
    EXPECT_TRUE(prepare(os, world));
    const Snapshot start = world.files();
    EXPECT_TRUE(operation(os, world));
    original_ = original;
    return {start, world.files()};
  }

  static int run_crashing(const World& world, Op op, int n, const Operation& operation) {
    const pid_t child = ::fork();
    if (child == 0) {
      FaultPlatform os;
      os.crash(op, testing::nth_call(n));
      (void)operation(os, world);
      std::_Exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Whatever state a fault left, restoring while there is something to
  // restore (an interrupted import can leave both records) brings back exactly
  // the files the user had.
  void expect_original_after_restore(const World& world) {
    FaultPlatform os;
    const Client client = GetParam().client;
    for (int restores = 0; restore::preview_restore(os, world.locations, client); ++restores) {
      ASSERT_LT(restores, 2) << "a restore left its record behind";
      const auto restored = restore_in(os, world, client);
      ASSERT_TRUE(restored) << restored.error();
    }
    EXPECT_EQ(differing(world.files(), original_), std::vector<std::string>{});
  }

  Snapshot original_;
};

const Operation kNothing = [](FaultPlatform&, const World&) { return Status{}; };

Operation import_of(Client client) {
  return [client](FaultPlatform& os, const World& world) { return import_into(os, world, client); };
}

Operation restore_of(Client client) {
  return [client](FaultPlatform& os, const World& world) { return restore_in(os, world, client); };
}

TEST_P(CrashProof, ImportWithAFailingStep) {
  fail_each_step(kNothing, import_of(GetParam().client));
}

TEST_P(CrashProof, ImportEndedAtAStep) {
  crash_at_each_step(kNothing, import_of(GetParam().client));
}

TEST_P(CrashProof, RestoreWithAFailingStep) {
  fail_each_step(import_of(GetParam().client), restore_of(GetParam().client));
}

TEST_P(CrashProof, RestoreEndedAtAStep) {
  crash_at_each_step(import_of(GetParam().client), restore_of(GetParam().client));
}

// Small homes with the files a user of each client already has.
const std::string kClaudeSettings = "{\n  \"model\": \"opus\",\n  \"env\": {\"AWS_REGION\": \"x\"}\n}\n";
const std::string kCodexConfig = "# mine\nmodel = \"o3\"\n\n[tui]\nnotifications = true\n";
const std::string kCodexAuth = "{\"auth_mode\":\"chatgpt\"}";
const std::string kVscodeSettings = "// mine\n{\n    \"editor.fontSize\": 14, // bigger\n}\n";
const std::string kDesktopConfig = "{\n  \"preferences\": {\"menuBarEnabled\": true}\n}";

INSTANTIATE_TEST_SUITE_P(
    Clients, CrashProof,
    ::testing::Values(
        Scenario{"Claude", Client::Claude, {{".claude/settings.json", kClaudeSettings}}},
        Scenario{"Codex",
                 Client::Codex,
                 {{".codex/config.toml", kCodexConfig}, {".codex/auth.json", kCodexAuth}}},
        Scenario{"CodexDesktop", Client::CodexDesktop, {{".codex/config.toml", kCodexConfig}}},
        Scenario{"ClaudeVscode",
                 Client::ClaudeVscode,
                 {{".config/Code/User/settings.json", kVscodeSettings},
                  {".claude/settings.json", kClaudeSettings}}},
        Scenario{"ClaudeDesktop",
                 Client::ClaudeDesktop,
                 {{".config/Claude/claude_desktop_config.json", kDesktopConfig}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvox
