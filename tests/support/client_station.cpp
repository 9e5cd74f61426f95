#include "support/client_station.h"

#include <utility>

#include "formats/json/json.h"

namespace tarvox::testing {
namespace {

using json::Value;

// The request body's "model" member, or "" when it has none.
std::string model_of(const std::string& body) {
  const auto parsed = json::parse(body);
  if (!parsed || !parsed->is_object()) return "";
  const auto found = parsed->find("model");
  return found != parsed->end() && found->is_string() ? found->get<std::string>() : "";
}

// One server-sent event; both interfaces name each event twice, in the
// event line and in the data's "type".
std::string event(const Value& data) {
  return "event: " + data["type"].get<std::string>() + "\ndata: " + json::write_compact(data).value() +
         "\n\n";
}

std::string messages_stream(const std::string& model, bool with_text) {
  Value message = {{"id", "msg_tarvox_1"}, {"type", "message"},     {"role", "assistant"},
                   {"model", model},       {"content", Value::array()}, {"stop_reason", nullptr},
                   {"stop_sequence", nullptr}, {"usage", {{"input_tokens", 1}, {"output_tokens", 0}}}};
  if (!with_text) {
    return event({{"type", "message_start"}, {"message", message}}) +
           event({{"type", "message_delta"},
                  {"delta", {{"stop_reason", "end_turn"}, {"stop_sequence", nullptr}}},
                  {"usage", {{"output_tokens", 0}}}}) +
           event({{"type", "message_stop"}});
  }
  return event({{"type", "message_start"}, {"message", message}}) +
         event({{"type", "content_block_start"},
                {"index", 0},
                {"content_block", {{"type", "text"}, {"text", ""}}}}) +
         event({{"type", "content_block_delta"},
                {"index", 0},
                {"delta", {{"type", "text_delta"}, {"text", ClientStation::kAnswer}}}}) +
         event({{"type", "content_block_stop"}, {"index", 0}}) +
         event({{"type", "message_delta"},
                {"delta", {{"stop_reason", "end_turn"}, {"stop_sequence", nullptr}}},
                {"usage", {{"output_tokens", 1}}}}) +
         event({{"type", "message_stop"}});
}

std::string responses_stream(const std::string& model, bool with_text) {
  const Value text = {{"type", "output_text"}, {"text", ClientStation::kAnswer},
                      {"annotations", Value::array()}};
  Value item = {{"type", "message"}, {"id", "msg_tarvox_1"}, {"role", "assistant"},
                {"status", "in_progress"}, {"content", Value::array()}};
  Value done = item;
  done["status"] = "completed";
  done["content"].push_back(text);
  const Value usage = {{"input_tokens", 1},
                       {"input_tokens_details", {{"cached_tokens", 0}}},
                       {"output_tokens", 1},
                       {"output_tokens_details", {{"reasoning_tokens", 0}}},
                       {"total_tokens", 2}};
  // Codex takes the turn as failed without the completed response.
  const Value response = {{"id", "resp_tarvox_1"}, {"object", "response"}, {"model", model},
                          {"status", "completed"},
                          {"output", with_text ? Value::array({done}) : Value::array()},
                          {"usage", usage}};
  if (!with_text) return event({{"type", "response.completed"}, {"response", response}});
  return event({{"type", "response.output_item.added"}, {"output_index", 0}, {"item", item}}) +
         event({{"type", "response.output_text.delta"},
                {"item_id", "msg_tarvox_1"},
                {"output_index", 0},
                {"content_index", 0},
                {"delta", ClientStation::kAnswer}}) +
         event({{"type", "response.output_item.done"}, {"output_index", 0}, {"item", done}}) +
         event({{"type", "response.completed"}, {"response", response}});
}

}  // namespace

std::string RecordedRequest::header(const std::string& name) const {
  const auto found = headers.find(name);
  return found == headers.end() ? std::string() : found->second;
}

std::string RecordedRequest::model() const { return model_of(body); }

ClientStation::ClientStation(std::string catalog) {
  httplib::Server& routes = station_.routes();
  // Written down before the answer goes out: the client may have ended, and
  // the test be reading the log, the moment the answer is complete.
  const auto recorded = [this](auto answer) {
    return [this, answer](const httplib::Request& request, httplib::Response& response) {
      record(request);
      answer(request, response);
    };
  };
  const auto stream = [this](std::string (*make)(const std::string&, bool), Value refusal) {
    return [this, make, refusal](const httplib::Request& request, httplib::Response& response) {
      const std::string model = model_of(request.body);
      switch (answer_.load()) {
        case ClientAnswer::Text:
        case ClientAnswer::NoText:
          response.set_content(make(model, answer_ == ClientAnswer::Text), "text/event-stream");
          return;
        case ClientAnswer::KeyRefused:
          response.status = 401;
          response.set_content(json::write_compact(refusal).value(), "application/json");
          return;
        case ClientAnswer::PathMissing:
          response.status = 404;
          return;
        case ClientAnswer::ModelRefused:
          response.status = 400;
          response.set_content(
              json::write_compact(Value{{"error",
                                         {{"type", "invalid_request_error"},
                                          {"message", "model " + model + " is not available"}}}})
                  .value(),
              "application/json");
          return;
      }
    };
  };
  const Value messages_refusal = {
      {"type", "error"},
      {"error", {{"type", "authentication_error"}, {"message", "invalid x-api-key"}}}};
  const Value responses_refusal = {
      {"error", {{"type", "invalid_request_error"}, {"code", "invalid_api_key"},
                 {"message", "Incorrect API key provided"}}}};
  routes.Get("/v1/models", recorded([catalog = std::move(catalog)](const httplib::Request&,
                                                                   httplib::Response& response) {
    response.set_content(catalog, "application/json");
  }));
  routes.Post("/v1/messages", recorded(stream(messages_stream, messages_refusal)));
  routes.Post("/v1/responses", recorded(stream(responses_stream, responses_refusal)));
  // Requests no route takes: answered 404, written down all the same.
  routes.set_error_handler(recorded([](const httplib::Request&, httplib::Response&) {}));
}

void ClientStation::record(const httplib::Request& request) {
  std::lock_guard lock(mutex_);
  requests_.push_back({request.method, request.path, request.headers, request.body});
}

std::size_t ClientStation::count() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

std::vector<RecordedRequest> ClientStation::requests_to(const std::string& method,
                                                        const std::string& path,
                                                        std::size_t since) const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedRequest> matching;
  for (std::size_t i = since; i < requests_.size(); ++i) {
    if (requests_[i].method == method && requests_[i].path == path) matching.push_back(requests_[i]);
  }
  return matching;
}

}  // namespace tarvox::testing
