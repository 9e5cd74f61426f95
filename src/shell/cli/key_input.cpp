#include "shell/cli/key_input.h"

#include "shell/cli/exit_codes.h"
#include "storage/key_file.h"
#include "util/utf8.h"

namespace tarvox::shell::cli {
namespace {

constexpr const char* kKeyVariable = "TARVOX_API_KEY";
constexpr const char* kPrompt = "API 密钥（输入时不显示）：";
constexpr const char* kNoKey =
    "没有 API 密钥：请设置环境变量 TARVOX_API_KEY，或使用 --key-file 文件 或 --key-stdin。";
constexpr const char* kNotUtf8 = "API 密钥不是有效的 UTF-8 文本。";

tl::expected<std::string, int> key_from_sources(Session& session, const KeySource& source) {
  if (source.file) {
    auto key = read_key_file(session.os(), *source.file);
    if (!key) return tl::unexpected(session.failed(key.error()));
    return std::move(*key);
  }
  if (source.from_stdin) {
    // Typed on a terminal, it must not show either.
    return (session.terminal().input ? read_hidden_line(kPrompt) : read_line()).value_or("");
  }
  if (auto key = session.os().env(kKeyVariable)) return std::move(*key);
  if (!session.terminal().input) return tl::unexpected(session.usage_error(kNoKey));
  return read_hidden_line(kPrompt).value_or("");
}

}  // namespace

tl::expected<std::string, int> read_api_key(Session& session, const KeySource& source) {
  auto key = key_from_sources(session, source);
  // The bridge only ever receives keys as JSON text: the same holds here.
  if (key && !utf8::is_valid(*key)) return tl::unexpected(session.failed(kNotUtf8));
  return key;
}

}  // namespace tarvox::shell::cli
