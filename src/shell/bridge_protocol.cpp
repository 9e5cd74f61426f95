#include "shell/bridge_protocol.h"

#include <optional>
#include <utility>

namespace tarvox::shell {
namespace {

constexpr const char* kMalformedRequest =
    "请求格式无效：每行应为含 id、cmd 和 args 的 JSON 对象。";

struct Request {
  json::Value id;
  std::string command;
  json::Value args;
};

std::optional<Request> parse_request(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed || !parsed->is_object() || parsed->size() != 3) return std::nullopt;
  const json::Value& object = *parsed;
  if (!object.contains("id") || !object.contains("cmd") || !object.contains("args")) {
    return std::nullopt;
  }
  if (!object["cmd"].is_string() || !object["args"].is_object()) return std::nullopt;
  return Request{object["id"], object["cmd"].get<std::string>(), object["args"]};
}

json::Value reply_object(const json::Value& id, const app::Reply& reply) {
  json::Value object = json::Value::object();
  object["id"] = id;
  object["ok"] = reply.has_value();
  if (reply) {
    object["result"] = *reply;
  } else {
    object["error"] = reply.error();
  }
  return object;
}

// A result holding invalid UTF-8 cannot be written; the caller still gets an
// answer, and the id always encodes because it came from valid JSON text.
std::string encode_reply(const json::Value& id, const app::Reply& reply) {
  auto text = json::write_compact(reply_object(id, reply));
  if (!text) text = json::write_compact(reply_object(id, fail(kUnencodableResult)));
  return std::move(*text);
}

}  // namespace

void handle_request(app::AppState& state, const app::CommandTable& table, WorkerPool& workers,
                    std::string_view request_text, const Answer& answer) {
  auto request = parse_request(request_text);
  if (!request) {
    answer(encode_reply(nullptr, fail(kMalformedRequest)));
    return;
  }
  auto call = table.prepare(state, request->command, request->args);
  if (!call) {
    answer(encode_reply(request->id, fail(call.error())));
  } else if (call->runs_on == app::RunsOn::MainThread) {
    answer(encode_reply(request->id, call->run()));
  } else {
    workers.post([answer, id = std::move(request->id), run = std::move(call->run)] {
      answer(encode_reply(id, run()));
    });
  }
}

}  // namespace tarvox::shell
