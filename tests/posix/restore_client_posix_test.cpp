// The restore's recovery copy holds the replaced texts, keys among them: on
// POSIX it is readable by the user alone.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "restore/restore_client.h"
#include "restore/restore_preview.h"
#include "storage/record.h"
#include "support/restore_home.h"

namespace tarvox::restore {
namespace {

TEST(RestoreClientPosix, TheRecoveryCopyIsPrivate) {
  testing::RestoreHome home;
  testing::import_codex(home);
  const std::string reviewed =
      preview_restore(home.os, home.locations, Client::Codex).value().review_id;
  const auto result = restore_client(home.os, home.locations, Client::Codex, reviewed, false);
  ASSERT_TRUE(result) << result.error();
  struct stat status {};
  ASSERT_EQ(::stat(result->safety_backup_path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600U);
}

}  // namespace
}  // namespace tarvox::restore
