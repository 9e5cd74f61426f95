#pragma once
// A private home in which records are made by the real import transaction,
// for the restore tests: files put by hand, imports under the write lock, and
// an import interrupted right after its pending record was written.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "storage/locations.h"
#include "storage/transaction.h"
#include "support/hook_platform.h"
#include "support/temp_home.h"
#include "util/result.h"

namespace tarvox::testing {

class RestoreHome {
 public:
  RestoreHome();

  std::string path(FileKind kind) const { return path_of(locations, kind); }
  void put(FileKind kind, const std::string& text) const;
  void remove(FileKind kind) const;
  // The file's bytes, or none when there is no file.
  std::optional<std::string> on_disk(FileKind kind) const;

  // One import through apply_changes, holding the write lock like a real one.
  Result<ApplyOutcome> import(Client client, std::vector<FileChange> changes);
  // An import that stops for good after its pending record is on disk, the
  // way a crash would leave it: client files untouched, pending record kept.
  void interrupt_import(Client client, std::vector<FileChange> changes);

  // Names in the recovery directory, sorted.
  std::vector<std::string> recovery_files() const;

  TempHome home;
  ConfigLocations locations = home.locations();
  HookPlatform os{home.path()};
};

// A Codex import as the real one writes it: the catalog created, auth.json and
// config.toml changed. The auth texts look like credentials: compared, never printed.
namespace codex_fixture {
inline const std::string kConfigBefore = "\xEF\xBB\xBF# mine\r\nmodel = \"a\"\r\n";
inline const std::string kConfigAfter = "# mine\nmodel = \"b\"\n";
inline const std::string kAuthBefore = "{\"OPENAI_API_KEY\":\"sk-test-old\"}";
inline const std::string kAuthAfter = "{\"OPENAI_API_KEY\":\"sk-test-new\"}\n";
inline const std::string kCatalogAfter = "{\"models\":[]}\n";
}  // namespace codex_fixture

void import_codex(RestoreHome& home, Client client = Client::Codex);

}  // namespace tarvox::testing
