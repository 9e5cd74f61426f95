#include "support/restore_home.h"

#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "storage/write_lock.h"

namespace tarvox::testing {

RestoreHome::RestoreHome() = default;

void RestoreHome::put(FileKind kind, const std::string& text) const {
  write_file(path(kind), text);
}

void RestoreHome::remove(FileKind kind) const { std::filesystem::remove(path(kind)); }

std::optional<std::string> RestoreHome::on_disk(FileKind kind) const {
  return read_file(path(kind));
}

Result<ApplyOutcome> RestoreHome::import(Client client, std::vector<FileChange> changes) {
  auto lock = acquire_write_lock(os, locations);
  if (!lock) return fail(lock.error());
  return apply_changes(os, locations, client, std::move(changes));
}

void RestoreHome::interrupt_import(Client client, std::vector<FileChange> changes) {
  // Every write but the pending record's fails, and so does the rollback's
  // removal of that record: nothing else changes.
  FaultPlatform crashing(home.path());
  crashing.set_wall_clock_ns(os.wall_clock_ns());
  const auto is_pending = [](const std::string& path) { return path.ends_with(".pending.json"); };
  crashing.fail(Op::ReplaceFile,
                [is_pending](const std::string& path) { return !is_pending(path); });
  crashing.fail(Op::SwapFile);
  crashing.fail(Op::RemoveFile, is_pending);
  auto lock = acquire_write_lock(crashing, locations);
  if (!lock) throw std::runtime_error("the write lock is held");
  if (apply_changes(crashing, locations, client, std::move(changes))) {
    throw std::runtime_error("the interrupted import went through");
  }
}

std::vector<std::string> RestoreHome::recovery_files() const {
  return list_dir(recovery_dir(locations));
}

void import_codex(RestoreHome& home, Client client) {
  using namespace codex_fixture;
  home.put(FileKind::CodexAuth, kAuthBefore);
  home.put(FileKind::CodexConfig, kConfigBefore);
  ASSERT_TRUE(home.import(client, {{FileKind::CodexCatalog, std::nullopt, kCatalogAfter},
                                   {FileKind::CodexAuth, kAuthBefore, kAuthAfter},
                                   {FileKind::CodexConfig, kConfigBefore, kConfigAfter}}));
}

}  // namespace tarvox::testing
