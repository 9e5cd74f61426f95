// The bridge's request handling, one line of input at a time: every line gets
// exactly one reply, a compact JSON object {"id", "ok", "result" or "error"};
// a successful reply carries the request's own id, and a line that is not
// JSON gets id null. The handlers are stand-ins that echo their decoded
// arguments and touch nothing.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/commands.h"
#include "formats/json/json.h"
#include "platform/platform.h"
#include "property.h"
#include "shell/bridge_protocol.h"
#include "shell/worker_pool.h"

namespace {

using tarvox::fuzz::require;
using namespace tarvox;
using json::Value;

app::CommandTable echoing_commands() {
  app::CommandTable table;
  table.register_app_status([](app::AppState&) -> app::Reply { return Value("status"); });
  table.register_discover_models([](app::AppState&, const app::DiscoveryInput& input) -> app::Reply {
    return Value::object({{"client", wire_id(input.client)}, {"baseUrl", input.base_url}});
  });
  table.register_import_config([](app::AppState&, const app::SelectionInput& input) -> app::Reply {
    return Value::object({{"models", input.selected_models}, {"default", input.default_model}});
  });
  table.register_restore_points([](app::AppState&) -> app::Reply { return Value::array(); });
  table.register_restore_config([](app::AppState&, const app::RestoreArgs& input) -> app::Reply {
    return Value::object({{"reviewId", input.review_id}, {"overwrite", input.overwrite_modified}});
  });
  return table;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

void check_reply(std::string_view line, const std::string& reply) {
  const auto object = json::parse(reply);
  require(object && object->is_object(), "a reply is a JSON object");
  require(json::write_compact(*object) == reply, "a reply is compact JSON");
  std::vector<std::string> keys;
  for (const auto& member : object->items()) keys.push_back(member.key());
  require(keys.size() == 3 && keys[0] == "id" && keys[1] == "ok" && object->at("ok").is_boolean(), "id, then ok");
  const bool ok = object->at("ok").get<bool>();
  require(keys[2] == (ok ? "result" : "error"), "then the result on success, the error otherwise");
  const auto request = json::parse(line);
  if (!request) require(object->at("id").is_null() && !ok, "a line that is not JSON is refused with id null");
  if (ok) require(request->is_object() && request->at("id") == object->at("id"), "success carries the request's id");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::SystemPlatform os;
  static app::AppState state(ConfigLocations{}, os);
  static const app::CommandTable table = echoing_commands();
  // One pool for the whole run: starting threads for every input would cost
  // more than the requests.
  static shell::WorkerPool workers(1);

  const auto lines = lines_of(std::string_view(reinterpret_cast<const char*>(data), size));
  std::mutex mutex;
  std::vector<std::vector<std::string>> replies(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    shell::handle_request(state, table, workers, lines[i], [&mutex, &replies, i](std::string reply) {
      const std::lock_guard lock(mutex);
      replies[i].push_back(std::move(reply));
    });
  }
  while (!workers.idle()) std::this_thread::yield();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    require(replies[i].size() == 1, "every request gets exactly one reply");
    check_reply(lines[i], replies[i].front());
  }
  return 0;
}
