#include "support/crash_proof.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "adapters/codex_catalog.h"
#include "import/run_import.h"
#include "restore/restore_client.h"
#include "restore/restore_preview.h"
#include "storage/temporary_files.h"

namespace tarvox::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kKey = "sk-test-crash-proof-5c0e";

const std::vector<Op> kWriteSteps = {Op::CreateDirectories, Op::OpenOrCreate, Op::TryLock,
                                     Op::CreateExclusive,   Op::WriteAll,     Op::Flush,
                                     Op::ReplaceFile,       Op::SwapFile,     Op::RemoveFile};

Snapshot client_files(const TempHome& home, const ConfigLocations& locations) {
  Snapshot files;
  const fs::path root = native_path(home.path());
  const fs::path app_dir = native_path(locations.app_dir);
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->path() == app_dir) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || is_temporary_name(from_native(it->path().filename()))) {
      continue;
    }
    std::string bytes = read_file(from_native(it->path())).value();
    for (auto at = bytes.find(home.path()); at != std::string::npos;
         at = bytes.find(home.path(), at)) {
      bytes.replace(at, home.path().size(), "{HOME}");
    }
    files[from_native(fs::relative(it->path(), root))] = std::move(bytes);
  }
  return files;
}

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

Status import_into(FaultPlatform& os, const World& world, Client client) {
  auto imported = run_import(os, world.locations, plan_for(client));
  if (!imported) return fail(std::move(imported.error()));
  return {};
}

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

const std::string kClaudeSettings = "{\n  \"model\": \"opus\",\n  \"env\": {\"AWS_REGION\": \"x\"}\n}\n";
const std::string kCodexConfig = "# mine\nmodel = \"o3\"\n\n[tui]\nnotifications = true\n";
const std::string kCodexAuth = "{\"auth_mode\":\"chatgpt\"}";
const std::string kVscodeSettings = "// mine\n{\n    \"editor.fontSize\": 14, // bigger\n}\n";
const std::string kDesktopConfig = "{\n  \"preferences\": {\"menuBarEnabled\": true}\n}";

}  // namespace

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

std::vector<Scenario> crash_proof_scenarios() {
  return {
      Scenario{"Claude", Client::Claude, {{FileKind::ClaudeSettings, kClaudeSettings}}},
      Scenario{"Codex",
               Client::Codex,
               {{FileKind::CodexConfig, kCodexConfig}, {FileKind::CodexAuth, kCodexAuth}}},
      Scenario{"CodexDesktop", Client::CodexDesktop, {{FileKind::CodexConfig, kCodexConfig}}},
      Scenario{"ClaudeVscode",
               Client::ClaudeVscode,
               {{FileKind::ClaudeVscode, kVscodeSettings},
                {FileKind::ClaudeSettings, kClaudeSettings}}},
      Scenario{"ClaudeDesktop",
               Client::ClaudeDesktop,
               {{FileKind::ClaudeDesktopConfig, kDesktopConfig}}},
  };
}

World::World(const Scenario& scenario) {
  for (const auto& [kind, text] : scenario.seed) write_file(path_of(locations, kind), text);
}

Snapshot World::files() const { return client_files(home, locations); }


std::vector<std::string> temporary_files(const TempHome& home) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(native_path(home.path()))) {
    if (is_temporary_name(from_native(entry.path().filename()))) {
      found.push_back(from_native(entry.path()));
    }
  }
  return found;
}

const Operation kNothing = [](FaultPlatform&, const World&) { return Status{}; };

Operation import_of(Client client) {
  return [client](FaultPlatform& os, const World& world) { return import_into(os, world, client); };
}

Status restore_in(FaultPlatform& os, const World& world, Client client, bool overwrite_modified) {
  auto preview = restore::preview_restore(os, world.locations, client);
  if (!preview) return fail(std::move(preview.error()));
  auto restored = restore::restore_client(os, world.locations, client, preview->review_id,
                                          overwrite_modified);
  if (!restored) return fail(std::move(restored.error()));
  return {};
}

Operation restore_of(Client client) {
  return [client](FaultPlatform& os, const World& world) { return restore_in(os, world, client); };
}

void CrashProof::each_step(const Operation& prepare, const Operation& operation,
                           const Disturbance& disturb, const std::vector<Op>& only) {
  const auto [before, after] = both_ends(prepare, operation);
  for (const auto& [op, count] : step_counts(GetParam(), prepare, operation)) {
    if (!only.empty() && std::find(only.begin(), only.end(), op) == only.end()) continue;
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

std::pair<Snapshot, Snapshot> CrashProof::both_ends(const Operation& prepare,
                                                    const Operation& operation) {
  World world(GetParam());
  const Snapshot original = world.files();
  FaultPlatform os;
  EXPECT_TRUE(prepare(os, world));
  const Snapshot start = world.files();
  EXPECT_TRUE(operation(os, world));
  original_ = original;
  return {start, world.files()};
}

void CrashProof::expect_original_after_restore(const World& world) {
  FaultPlatform os;
  const Client client = GetParam().client;
  for (int restores = 0; restore::preview_restore(os, world.locations, client); ++restores) {
    ASSERT_LT(restores, 2) << "a restore left its record behind";
    const auto restored = restore_in(os, world, client);
    ASSERT_TRUE(restored) << restored.error();
  }
  EXPECT_EQ(differing(world.files(), original_), std::vector<std::string>{});
}

}  // namespace tarvox::testing
