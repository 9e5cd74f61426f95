#include "storage/key_file.h"

#include <algorithm>
#include <cstddef>

#include "platform/paths.h"

namespace tarvox {
namespace {

// Far more than any key: a first line this long is refused by the key checks
// anyway, so nothing beyond it needs reading.
constexpr std::size_t kKeyFileReadLimit = 65'536;

}  // namespace

// Links are followed on purpose: secrets are often mounted as links.
Result<std::string> read_key_file(platform::Platform& os, const std::string& path) {
  auto text = os.read_file(path, kKeyFileReadLimit);
  if (!text) return fail("无法读取密钥文件 " + platform::display(path) + "。");
  text->resize(std::min(text->find('\n'), text->size()));
  return std::move(*text);
}

}  // namespace tarvox
