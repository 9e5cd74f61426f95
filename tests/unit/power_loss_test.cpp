// Power loss: one import, one restore and one rollback (an import whose backup
// record cannot be written) per client are recorded below the platform
// interface; every state that the weak persistence model lets a power cut
// leave behind (support/crash_states.cpp) is put on the disk, and the user's
// recovery runs on it: the status, then a restore while an interrupted import
// is reported (and, after a restore, while a record is left). Each state must
// hold every client file as original or as fully imported, give back the
// originals or keep a complete import with a valid backup record, keep what
// was reported once the operation had returned, refuse a torn record with its
// message, and leave no temporary file of ours.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/app_status.h"
#include "restore/restore_points.h"
#include "storage/backup_store.h"
#include "storage/guarded_io.h"
#include "storage/record.h"
#include "support/crash_proof.h"
#include "support/crash_states.h"
#include "support/recording_platform.h"

namespace tarvox {
namespace {

using testing::CrashState;
using testing::FaultPlatform;
using testing::Snapshot;
using testing::World;

constexpr const char* kDamaged = "备份文件损坏，未修改任何配置。";
constexpr const char* kRolledBack = " 已恢复导入前的文件。";
constexpr const char* kKey = "sk-test-crash-proof-5c0e";
constexpr auto kStateDeadline = std::chrono::seconds(30);

enum class Operation { Import, Restore, Rollback };

struct Case {
  testing::Scenario scenario;
  Operation operation;
};

std::string case_name(const Case& c) {
  static const char* const kNames[] = {"Import", "Restore", "Rollback"};
  return std::string(c.scenario.name) + kNames[static_cast<int>(c.operation)];
}

// Named in failure messages by its case name, not as bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << case_name(c); }

std::vector<Case> cases() {
  std::vector<Case> all;
  for (const auto& scenario : testing::crash_proof_scenarios()) {
    for (Operation operation : {Operation::Import, Operation::Restore, Operation::Rollback}) {
      all.push_back({scenario, operation});
    }
  }
  return all;
}

// Ends the run when one state's recovery takes too long: a hang must show as
// a failure, not as a test that never ends.
class Watchdog {
 public:
  Watchdog() : thread_([this] { watch(); }) {}
  ~Watchdog() {
    {
      const std::lock_guard guard(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void next_state(std::size_t ops_done) {
    const std::lock_guard guard(mutex_);
    ops_done_ = ops_done;
    ++progress_;
    wake_.notify_all();
  }

 private:
  void watch() {
    std::unique_lock lock(mutex_);
    while (!done_) {
      const std::size_t seen = progress_;
      if (!wake_.wait_for(lock, kStateDeadline, [&] { return done_ || progress_ != seen; })) {
        std::fprintf(stderr, "the recovery of the state after %zu operations hangs\n", ops_done_);
        std::abort();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::size_t progress_ = 0;
  std::size_t ops_done_ = 0;
  std::thread thread_;
};

class PowerLoss : public ::testing::TestWithParam<Case> {
 protected:
  Client client() const { return GetParam().scenario.client; }
  Client stored() const { return storage_client(client()); }
  std::string record(RecordKind kind) const {
    return record_path(world_.locations, stored(), kind);
  }

  // Runs the operation on the recording platform; the disk before it and
  // what it did are the input of the model.
  void record_operation() {
    original_ = world_.files();
    {
      World reference(GetParam().scenario);
      FaultPlatform os;
      ASSERT_TRUE(testing::import_of(client())(os, reference));
      imported_ = reference.files();
    }
    if (GetParam().operation == Operation::Restore) {
      FaultPlatform os;
      ASSERT_TRUE(testing::import_of(client())(os, world_));
    }
    before_ = testing::disk_state(world_.home.path());
    testing::RecordingPlatform os;
    switch (GetParam().operation) {
      case Operation::Import:
        ASSERT_TRUE(testing::import_of(client())(os, world_));
        break;
      case Operation::Restore:
        ASSERT_TRUE(testing::restore_in(os, world_, client(), false));
        break;
      case Operation::Rollback: {
        os.fail(testing::Op::ReplaceFile, testing::path_ends_with(".backup.json"));
        const auto failed = testing::import_of(client())(os, world_);
        ASSERT_FALSE(failed);
        ASSERT_TRUE(failed.error().ends_with(kRolledBack));
        break;
      }
    }
    reported_ = world_.files();
    reported_backup_ = path_exists(os, record(RecordKind::Backup));
    ops_ = os.ops();
  }

  bool status_pending(FaultPlatform& os) const {
    app::AppState state(world_.locations, os);
    const auto reply = app::app_status(state);
    if (!reply) return false;
    for (const auto& entry : (*reply)["clients"]) {
      if (entry["client"].get<std::string>() == wire_id(client())) {
        return entry["pending"].get<bool>();
      }
    }
    return false;
  }

  // What is wrong with one state, in words that name no file's content.
  std::vector<std::string> problems_of(const CrashState& state) {
    std::vector<std::string> problems;
    const auto note = [&](std::string problem) { problems.push_back(std::move(problem)); };
    if (!testing::in_neither(world_.files(), original_, imported_).empty()) {
      note("a client file is neither original nor fully imported after the power cut");
    }
    FaultPlatform os;
    os.set_wall_clock_ns(std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count());
    check_torn_records(os, note);

    bool pending = status_pending(os);
    if (state.after_return) check_as_reported(os, pending, note);
    const bool restoring = GetParam().operation == Operation::Restore;
    const auto to_restore = [&] {
      return pending || (restoring && has_backup_or_pending(os, world_.locations, stored()));
    };
    for (int round = 0; round < 3 && to_restore(); ++round) {
      if (auto restored = testing::restore_in(os, world_, client(), false); !restored) {
        note("the user's restore fails: " + restored.error());
        break;
      }
      pending = status_pending(os);
    }

    const Snapshot now = world_.files();
    const bool complete =
        testing::differing(now, imported_).empty() &&
        load_record(os, world_.locations, stored(), record(RecordKind::Backup)).has_value();
    if (!testing::differing(now, original_).empty() && !complete) {
      note("after recovery the files are neither the originals nor a complete import with its "
           "backup");
    }
    if (has_pending(os, world_.locations, stored())) note("after recovery a pending record remains");
    for (const std::string& left : testing::temporary_files(world_.home)) {
      const bool keyed = testing::read_file(left).value_or("").find(kKey) != std::string::npos;
      note(keyed ? "a temporary file holding the key remains" : "a temporary file remains");
    }
    check_record_restores_originals(os, note);
    return problems;
  }

  // The user was told the outcome and does nothing more than look.
  template <class Note>
  void check_as_reported(FaultPlatform& os, bool pending, const Note& note) const {
    if (pending) note("after it returned, status reports an interrupted import");
    if (!testing::differing(world_.files(), reported_).empty()) {
      note("after it returned, a client file is not what it reported");
    }
    if (path_exists(os, record(RecordKind::Backup)) != reported_backup_) {
      note(reported_backup_ ? "after it returned, the backup record is gone"
                            : "after it returned, a backup record is back");
    }
  }

  template <class Note>
  void check_torn_records(FaultPlatform& os, const Note& note) const {
    bool torn = false;
    for (RecordKind kind : {RecordKind::Pending, RecordKind::Backup}) {
      const auto text = testing::read_file(record(kind));
      torn = torn || (text && !parse_backup(*text));
    }
    if (!torn) return;
    note("a torn record is on the disk");
    for (const auto& point : restore::restore_points(os, world_.locations)) {
      if (point.client == stored() && (point.available || point.error != kDamaged)) {
        note("a torn record is not refused with its message");
      }
    }
  }

  // A record left after recovery describes the disk: restoring it gives the
  // originals back.
  template <class Note>
  void check_record_restores_originals(FaultPlatform& os, const Note& note) {
    for (int round = 0; round < 2 && has_backup_or_pending(os, world_.locations, stored());
         ++round) {
      if (auto restored = testing::restore_in(os, world_, client(), false); !restored) {
        note("a restore from the record left after recovery fails: " + restored.error());
        return;
      }
    }
    if (!testing::differing(world_.files(), original_).empty()) {
      note("a restore after recovery does not give back the originals");
    }
  }

  World world_{GetParam().scenario};
  Snapshot original_;
  Snapshot imported_;
  Snapshot reported_;
  bool reported_backup_ = false;
  testing::DiskState before_;
  std::vector<testing::DiskOp> ops_;
};

TEST_P(PowerLoss, EveryCrashStateRecovers) {
  ASSERT_NO_FATAL_FAILURE(record_operation());
  const auto started = std::chrono::steady_clock::now();
  const auto generated = testing::crash_states(world_.home.path(), before_, ops_);
  // Each problem once, with how many states show it and the first crash point.
  std::map<std::string, std::pair<std::size_t, std::size_t>> found;
  std::size_t failing = 0;
  {
    Watchdog watchdog;
    for (const CrashState& state : generated.states) {
      watchdog.next_state(state.ops_done);
      testing::materialise(world_.home.path(), state.disk);
      const auto problems = problems_of(state);
      failing += problems.empty() ? 0 : 1;
      for (const std::string& problem : problems) {
        auto [entry, fresh] = found.try_emplace(problem, 0, state.ops_done);
        ++entry->second.first;
      }
    }
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  ::testing::Test::RecordProperty("states", static_cast<int>(generated.states.size()));
  std::printf("%s: %zu operations, %zu crash states (%zu before duplicates were dropped, %zu "
              "points bounded), %zu failing, %lld ms\n",
              case_name(GetParam()).c_str(), ops_.size(), generated.states.size(),
              generated.generated, generated.bounded_points, failing,
              static_cast<long long>(took.count()));
  for (const auto& [problem, seen] : found) {
    ADD_FAILURE() << problem << " (" << seen.first << " states; first after "
                  << seen.second << " of " << ops_.size() << " operations)";
  }
}

INSTANTIATE_TEST_SUITE_P(Clients, PowerLoss, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return case_name(info.param); });

}  // namespace
}  // namespace tarvox
