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

// Closes before deleting: a platform may refuse to delete an open file. A
// failed deletion is tried once more, since a reported error must leave no
// temporary file behind; beyond that nothing more can be done about it.
void discard(platform::Platform& os, TemporaryFile& temporary) {
  temporary.file.reset();
  if (!os.remove_file(temporary.path)) os.remove_file(temporary.path);
}

std::string too_large(const std::string& path) {
  return display(path) + " 超过配置文件大小限制。";
}

Status refuse_file_and_parent_links(platform::Platform& os, const std::string& path) {
  if (auto refused = refuse_link(os, path); !refused) return refused;
  const auto directory = platform::parent(path);
  return directory ? refuse_link(os, *directory) : Status{};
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

Status write_config(platform::Platform& os, const std::string& path, const std::string& text,
                    const ReplaceCheck& before_replace) {
  if (auto refused = refuse_link(os, path); !refused) return refused;
  const auto directory = platform::parent(path);
  if (!directory) return fail("配置路径无效。");
  if (auto created = ensure_dir(os, *directory); !created) return created;

  auto temporary = create_temporary(os, *directory);
  if (!temporary) return fail(temporary.error());
  if (!temporary->file->write_all(text) || !temporary->file->flush()) {
    discard(os, *temporary);
    return fail("写入临时配置失败。");
  }
  if (before_replace) {
    if (auto allowed = before_replace(); !allowed) {
      discard(os, *temporary);
      return allowed;
    }
  }
  // Closed before the rename, as before a deletion: a platform may refuse to
  // move an open file, and while it is open the replaced file stays locked
  // against the programs that own it.
  temporary->file.reset();
  if (!os.replace_file(temporary->path, path)) {
    // Renamed but not made durable (the flush of the directory failed): the
    // disk may or may not keep the new text, which is no successful write.
    if (!path_exists(os, temporary->path)) return fail("无法将 " + display(path) + " 写入磁盘。");
    discard(os, *temporary);
    return fail("无法替换 " + display(path) + "，请关闭占用文件的程序后重试。");
  }
  return {};
}

bool path_exists(platform::Platform& os, const std::string& path) {
  return os.metadata(path, nullptr).has_value();
}

}  // namespace tarvox
