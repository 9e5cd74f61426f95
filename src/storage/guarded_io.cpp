#include "storage/guarded_io.h"

#include <memory>
#include <string_view>

#include "platform/paths.h"
#include "storage/temporary_files.h"
#include "util/utf8.h"

namespace tarvox {
namespace {

using platform::display;

// Name draws for one temporary file, collisions included.
constexpr int kTemporaryNameAttempts = 65'536;

struct TemporaryFile {
  std::string path;
  std::unique_ptr<platform::OpenFile> file;
};

Result<TemporaryFile> create_temporary(platform::Platform& os, const std::string& directory) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    std::string path = platform::join(directory, temporary_name(os));
    platform::CreatedFile created = os.create_exclusive(path);
    if (created.outcome == platform::CreateOutcome::Created) {
      return TemporaryFile{std::move(path), std::move(created.file)};
    }
    if (created.outcome == platform::CreateOutcome::Failed) break;
  }
  return fail("无法创建临时配置文件。");
}

// A failed deletion is tried once more, since a temporary file may hold a
// key; beyond that nothing more can be done about it.
bool remove_temporary(platform::Platform& os, const std::string& path) {
  return os.remove_file(path) || os.remove_file(path);
}

// Closes before deleting: a platform may refuse to delete an open file.
void discard(platform::Platform& os, TemporaryFile& temporary) {
  temporary.file.reset();
  remove_temporary(os, temporary.path);
}

std::string too_large(const std::string& path) {
  return display(path) + " 超过配置文件大小限制。";
}

std::string not_replaced(const std::string& path) {
  return "无法替换 " + display(path) + "，请关闭占用文件的程序后重试。";
}

// Renamed but not made durable (the flush of the directory failed): the disk
// may or may not keep the new text, which is no successful write.
std::string not_durable(const std::string& path) {
  return "无法将 " + display(path) + " 写入磁盘。";
}

Status refuse_file_and_parent_links(platform::Platform& os, const std::string& path) {
  if (auto refused = refuse_link(os, path); !refused) return refused;
  const auto directory = platform::parent(path);
  return directory ? refuse_link(os, *directory) : Status{};
}

// A temporary file beside `path`, holding `text` flushed to the disk.
Result<TemporaryFile> prepare_temporary(platform::Platform& os, const std::string& path,
                                        const std::string& text) {
  if (auto refused = refuse_link(os, path); !refused) return fail(refused.error());
  const auto directory = platform::parent(path);
  if (!directory) return fail("配置路径无效。");
  if (auto created = ensure_dir(os, *directory); !created) return fail(created.error());

  auto temporary = create_temporary(os, *directory);
  if (!temporary) return fail(temporary.error());
  if (!temporary->file->write_all(text) || !temporary->file->flush()) {
    discard(os, *temporary);
    return fail("写入临时配置失败。");
  }
  // Closed before the rename, as before a deletion: a platform may refuse to
  // move an open file, and while it is open the replaced file stays locked
  // against the programs that own it.
  temporary->file.reset();
  return temporary;
}

Status replace(platform::Platform& os, TemporaryFile& temporary, const std::string& path) {
  if (os.replace_file(temporary.path, path)) return {};
  if (!path_exists(os, temporary.path)) return fail(not_durable(path));
  discard(os, temporary);
  return fail(not_replaced(path));
}

Status still_expected(platform::Platform& os, const std::string& path, const Expected& expected) {
  auto current = read_config(os, path);
  if (!current) return fail(std::move(current.error()));
  if (*current != expected.text) return fail(expected.changed_message);
  return {};
}

// The file the swap took away is compared byte for byte with what the last
// check read. The expected text goes, durably: a deletion that may not survive
// a power cut fails the write like a rename that may not. Anything else is
// another program's write, and it goes back in place of ours.
Status settle_displaced(platform::Platform& os, const std::string& path,
                        const std::string& displaced, const Expected& expected) {
  const auto taken = os.read_file(displaced, MAX_CONFIG_BYTES);
  if (taken && taken == expected.text) {
    if (remove_temporary(os, displaced)) return {};
    return fail(not_durable(path));
  }
  if (!os.replace_file(displaced, path)) (void)remove_temporary(os, displaced);
  return fail(expected.changed_message);
}

// The replaced file is kept under a temporary name of ours, so that a crash
// before it is settled leaves nothing that the stale-temporary cleanup does
// not remove. Where the file system cannot swap, the replace is the plain one,
// and the comparison right before it is the last.
Status swap_into_place(platform::Platform& os, TemporaryFile& temporary, const std::string& path,
                       const Expected& expected) {
  std::optional<std::string> displaced;
  if (expected.text) displaced = platform::join(*platform::parent(path), temporary_name(os));
  switch (os.swap_file(temporary.path, path, displaced)) {
    case platform::SwapOutcome::Swapped:
      return displaced ? settle_displaced(os, path, *displaced, expected) : Status{};
    case platform::SwapOutcome::Occupied:
    case platform::SwapOutcome::Missing:
      discard(os, temporary);
      return fail(expected.changed_message);
    case platform::SwapOutcome::Unsupported: return replace(os, temporary, path);
    case platform::SwapOutcome::Failed: break;
  }
  if (path_exists(os, temporary.path)) {
    discard(os, temporary);
    return fail(not_replaced(path));
  }
  if (displaced) {
    if (auto settled = settle_displaced(os, path, *displaced, expected); !settled) return settled;
  }
  return fail(not_durable(path));
}

}  // namespace

Status refuse_link(platform::Platform& os, const std::string& path) {
  if (os.is_link(path)) return fail(display(path) + " 是符号链接，首版不会修改它。");
  return {};
}

Status ensure_dir(platform::Platform& os, const std::string& directory) {
  if (auto refused = refuse_link(os, directory); !refused) return refused;
  if (path_exists(os, directory)) return {};
  if (!os.create_directories(directory)) return fail("无法创建 " + display(directory) + "。");
  return {};
}

ReadResult read_config(platform::Platform& os, const std::string& path) {
  if (auto refused = refuse_file_and_parent_links(os, path); !refused) {
    return fail(refused.error());
  }
  auto error = platform::MetadataError::Other;
  const auto metadata = os.metadata(path, &error);
  if (!metadata) {
    if (error == platform::MetadataError::NotFound) return std::optional<std::string>();
    return fail("无法读取 " + display(path) + "。");
  }
  // Checked before reading, so an oversized file is never loaded into memory,
  // and again after it: the file may have grown in between.
  if (metadata->size > MAX_CONFIG_BYTES) return fail(too_large(path));
  auto text = os.read_file(path, MAX_CONFIG_BYTES);
  if (text && text->size() > MAX_CONFIG_BYTES) return fail(too_large(path));
  if (!text || !utf8::is_valid(*text)) {
    return fail("无法读取 " + display(path) + "，请检查文件权限与 UTF-8 编码。");
  }
  return text;
}

Status write_config(platform::Platform& os, const std::string& path, const std::string& text) {
  auto temporary = prepare_temporary(os, path, text);
  if (!temporary) return fail(temporary.error());
  return replace(os, *temporary, path);
}

// The last comparison comes after the temporary file is flushed, right before
// the swap; what another program writes after it is caught by the swap.
Status write_config(platform::Platform& os, const std::string& path, const std::string& text,
                    const Expected& expected) {
  auto temporary = prepare_temporary(os, path, text);
  if (!temporary) return fail(temporary.error());
  if (auto same = still_expected(os, path, expected); !same) {
    discard(os, *temporary);
    return same;
  }
  return swap_into_place(os, *temporary, path, expected);
}

bool path_exists(platform::Platform& os, const std::string& path) {
  return os.metadata(path, nullptr).has_value();
}

}  // namespace tarvox
