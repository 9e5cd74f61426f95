#include "storage/key_file.h"

#include "platform/paths.h"

namespace tarvox {

// Links are followed on purpose: secrets are often mounted as links, and the
// shell's process substitution hands over a /dev/fd link.
Result<std::string> read_key_file(platform::Platform& os, const std::string& path) {
  auto text = os.read_file(path);
  if (!text) return fail("无法读取密钥文件 " + platform::display(path) + "。");
  text->resize(std::min(text->find('\n'), text->size()));
  return std::move(*text);
}

}  // namespace tarvox
