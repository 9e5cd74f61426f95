#include "storage/write_lock.h"

#include "storage/backup_store.h"
#include "storage/guarded_io.h"
#include "storage/temporary_files.h"

namespace tarvox {

Result<WriteLock> acquire_write_lock(platform::Platform& os, const ConfigLocations& locations) {
  if (auto created = ensure_dir(os, locations.app_dir); !created) return fail(created.error());
  const std::string path = write_lock_path(locations);
  if (auto refused = refuse_link(os, path); !refused) return fail(refused.error());
  // Never truncated, written or deleted: a file left by a crashed instance
  // holds no lock, so the next instance simply locks it again.
  auto file = os.open_or_create(path);
  if (!file) return fail("无法创建配置锁。");
  if (!file->try_lock_exclusive()) return fail("另一个导入操作正在进行，请稍后重试。");
  // Every write of ours happens under this lock, so a temporary file of ours
  // from before this moment belongs to a writer that is gone.
  remove_stale_temporaries(os, locations, now_seconds(os));
  return WriteLock(std::move(file));
}

}  // namespace tarvox
