#include "shell/stdio_bridge.h"

#include <mutex>
#include <string>

#include "shell/worker_pool.h"

namespace tarvox::shell {
namespace {

// Enough threads that a second gated command meets the busy gate instead of
// waiting behind the first in a queue.
constexpr std::size_t kWorkerThreads = 4;

constexpr const char* kMalformedRequest =
    "请求格式无效：每行应为含 id、cmd 和 args 的 JSON 对象。";
constexpr const char* kUnencodableResult = "结果无法编码为 JSON。";

struct Request {
  json::Value id;
  std::string command;
  json::Value args;
};

std::optional<Request> parse_request(const std::string& line) {
  auto parsed = json::parse(line);
  if (!parsed || !parsed->is_object() || parsed->size() != 3) return std::nullopt;
  const json::Value& object = *parsed;
  if (!object.contains("id") || !object.contains("cmd") || !object.contains("args")) {
    return std::nullopt;
  }
  if (!object["cmd"].is_string() || !object["args"].is_object()) return std::nullopt;
  return Request{object["id"], object["cmd"].get<std::string>(), object["args"]};
}

json::Value reply_line(const json::Value& id, const app::Reply& reply) {
  json::Value line = json::Value::object();
  line["id"] = id;
  line["ok"] = reply.has_value();
  if (reply) {
    line["result"] = *reply;
  } else {
    line["error"] = reply.error();
  }
  return line;
}

bool is_blank(const std::string& line) {
  return line.find_first_not_of(" \t\r") == std::string::npos;
}

class ReplyWriter {
 public:
  explicit ReplyWriter(std::ostream& out) : out_(out) {}

  void write(const json::Value& id, const app::Reply& reply) {
    auto text = json::write_compact(reply_line(id, reply));
    if (!text) text = json::write_compact(reply_line(id, fail(kUnencodableResult)));
    std::lock_guard lock(mutex_);
    out_ << *text << '\n' << std::flush;
  }

 private:
  std::mutex mutex_;
  std::ostream& out_;
};

}  // namespace

void run_stdio_bridge(app::AppState& state, const app::CommandTable& table, std::istream& in,
                      std::ostream& out) {
  ReplyWriter writer(out);
  WorkerPool workers(kWorkerThreads);
  std::string line;
  while (std::getline(in, line)) {
    if (is_blank(line)) continue;
    auto request = parse_request(line);
    if (!request) {
      writer.write(nullptr, fail(kMalformedRequest));
      continue;
    }
    auto call = table.prepare(state, request->command, request->args);
    if (!call) {
      writer.write(request->id, fail(call.error()));
    } else if (call->runs_on == app::RunsOn::MainThread) {
      writer.write(request->id, call->run());
    } else {
      workers.post([&writer, id = request->id, run = std::move(call->run)] {
        writer.write(id, run());
      });
    }
  }
}

}  // namespace tarvox::shell
