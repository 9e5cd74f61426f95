// Runs one import of a client's primary file for the home given on the command
// line and dies by SIGKILL the moment the pending record is on disk, the way a
// crash or power loss would end it. Usage: crash_after_pending <home> <client>

#include <csignal>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "storage/guarded_io.h"
#include "storage/locations.h"
#include "storage/transaction.h"

namespace {

using tarvox::platform::SystemPlatform;

// A private home with no overrides, laid out like the tests' temporary homes.
class KillAfterPendingPlatform : public SystemPlatform {
 public:
  explicit KillAfterPendingPlatform(std::string home) : home_(std::move(home)) {}

  std::optional<std::string> profile_dir() override { return home_; }
  std::optional<std::string> env(const std::string&) override { return std::nullopt; }

  bool replace_file(const std::string& from, const std::string& to) override {
    const bool replaced = SystemPlatform::replace_file(from, to);
    if (replaced && to.ends_with(".pending.json")) std::raise(SIGKILL);
    return replaced;
  }

 private:
  std::string home_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  KillAfterPendingPlatform os(argv[1]);
  const auto client = tarvox::client_from_wire_id(argv[2]);
  const auto locations = tarvox::resolve_locations(os);
  if (!client || !locations) return 2;
  const tarvox::FileKind kind = tarvox::primary_file(*client);
  auto before = tarvox::read_config(os, tarvox::path_of(*locations, kind));
  if (!before) return 2;
  std::vector<tarvox::FileChange> changes{
      {kind, std::move(*before), "written by the crash helper\n"}};
  // Reaching the end at all means the kill did not happen.
  return tarvox::apply_changes(os, *locations, *client, std::move(changes)) ? 0 : 1;
}
